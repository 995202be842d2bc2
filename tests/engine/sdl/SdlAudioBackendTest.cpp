// The SDL_mixer backend on the dummy audio driver: voices start, loop, change volume and stop.
#include "engine/platform/sdl/SdlAudioBackend.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ToneSynth.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qb {
namespace {

TEST(SdlAudioBackend, PlaysLoopsAndStopsVoices) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound device in CI
  SdlAudioBackend backend;
  ASSERT_TRUE(backend.IsOpen());
  auto clip = ToneSynth::MakeClip("tone", {ToneNote{440, 440, 0.2f}});
  AudioSource music(backend);
  music.clip = clip;
  music.loop = true;
  music.Play();
  EXPECT_TRUE(music.IsPlaying());
  music.SetVolume(0.3f);
  AudioSource effect(backend);
  effect.clip = clip;
  effect.Play();
  EXPECT_TRUE(effect.IsPlaying());
  music.Stop();
  EXPECT_FALSE(music.IsPlaying());
  EXPECT_TRUE(effect.IsPlaying()); // stopping one voice leaves the others
  EXPECT_FALSE(backend.IsPlaying(0));
  backend.Stop(12345); // unknown: nothing happens
}

} // namespace
} // namespace qb
