// Audio sources against the recording backend: what reaches the sound device for play, restart, volume, loop and
// the enabled switch.
#include "engine/audio/AudioSource.h"

#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/ToneSynth.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using Call = NullAudioBackend::Call;
using Kind = NullAudioBackend::CallKind;

class AudioSourceTest : public ::testing::Test {
protected:
  NullAudioBackend backend;
  AudioSource source{backend};
  AudioClipPtr beep = ToneSynth::MakeClip("beep", {ToneNote{880, 880, 0.05f}});
};

TEST_F(AudioSourceTest, PlayRestartsFromTheStartWithTheSourceSettings) {
  source.clip = beep;
  source.loop = true;
  source.SetVolume(0.25f);
  source.Play();
  source.Play();
  EXPECT_EQ(backend.Calls(), (std::vector<Call>{{Kind::Play, 1, "beep", 0.25f, true},
                                                {Kind::Stop, 1, "", 0, false},
                                                {Kind::Play, 2, "beep", 0.25f, true}}));
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, VolumeIsClampedAndReachesThePlayingSound) {
  source.clip = beep;
  source.Play();
  source.SetVolume(3);
  EXPECT_EQ(source.Volume(), 1);
  source.SetVolume(-1);
  EXPECT_EQ(backend.VolumeOf(1), 0);
  backend.Finish(1);
  EXPECT_FALSE(source.IsPlaying());
  backend.ClearCalls();
  source.SetVolume(0.5f); // nothing plays: nothing to tell the device
  EXPECT_TRUE(backend.Calls().empty());
}

TEST_F(AudioSourceTest, DisablingStopsAndEnablingReplaysOnlyWhenAsked) {
  source.clip = beep;
  source.Play();
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  source.Play(); // disabled: ignored
  EXPECT_FALSE(source.IsPlaying());
  source.SetEnabled(true);
  EXPECT_FALSE(source.IsPlaying());
  source.SetEnabled(false);
  source.playOnEnable = true;
  source.SetEnabled(true);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(backend.Calls().size(), 3u); // play, stop, play: disabling a silent source tells the device nothing
}

TEST_F(AudioSourceTest, WithoutAClipNothingPlays) {
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(backend.Calls().empty());
}

TEST(ToneSynth, RendersDeterministicBoundedSamples) {
  const std::vector<ToneNote> recipe{{440, 440, 0.1f, 0.8f, Waveform::Square},
                                     {0, 0, 0.05f, 1.0f, Waveform::Noise, 0.001f, 0.02f}};
  const auto first = ToneSynth::Render(recipe);
  EXPECT_EQ(first, ToneSynth::Render(recipe));
  EXPECT_EQ(first.size(), static_cast<std::size_t>(0.1f * 44100) + static_cast<std::size_t>(0.05f * 44100));
  // The release fades each note out: no click at the end.
  EXPECT_LT(std::abs(first.back()), 200);
  EXPECT_GT(*std::max_element(first.begin(), first.end()), 10000);
}

TEST(ToneSynth, WavHeaderDescribesThePcm) {
  const AudioClip clip("c", 22050, 2, std::vector<std::int16_t>{1, -1, 2, -2, 3});
  const auto wav = EncodeWav(clip);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24);
  };
  ASSERT_EQ(wav.size(), 44u + 8u); // the odd sample is dropped: two whole stereo frames
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 8u);
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(u32(28), 22050u * 4);
  EXPECT_EQ(u32(40), 8u);
  EXPECT_EQ(wav[44], 1);
  EXPECT_EQ(wav[46], 0xFF); // -1 little-endian
}

} // namespace
} // namespace qb
