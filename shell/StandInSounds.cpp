// Recipes of the stand-in sounds: short tones, sweeps and noise bursts for the effects, and four-bar loops of
// plucked triangle notes over a bass for the three music tracks.
#include "shell/StandInSounds.h"

#include "engine/audio/ToneSynth.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace qb {

namespace {

ToneNote Tone(float hz, float seconds, float volume = 0.4f, Waveform wave = Waveform::Sine, float decay = 0.08f) {
  return ToneNote{hz, hz, seconds, volume, wave, 0.004f, decay};
}

ToneNote Sweep(float fromHz, float toHz, float seconds, float volume = 0.35f, Waveform wave = Waveform::Sine) {
  return ToneNote{fromHz, toHz, seconds, volume, wave, 0.004f, 0};
}

ToneNote Rest(float seconds) { return ToneNote{440, 440, seconds, 0, Waveform::Sine, 0.001f, 0}; }

ToneNote Noise(float seconds, float volume, float decay) {
  return ToneNote{0, 0, seconds, volume, Waveform::Noise, 0.002f, decay};
}

float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

std::vector<ToneNote> EffectRecipe(int soundType) {
  switch (soundType) {
  case 0: // RewardCelebrate: a rising major arpeggio
    return {Tone(Midi(72), 0.09f), Tone(Midi(76), 0.09f), Tone(Midi(79), 0.09f), Tone(Midi(84), 0.3f, 0.45f)};
  case 1: // ClockTicking
    return {Noise(0.03f, 0.35f, 0.008f), Rest(0.02f)};
  case 2: // VoteUp
    return {Sweep(520, 880, 0.12f)};
  case 3: // VoteDown
    return {Sweep(440, 220, 0.15f, 0.35f, Waveform::Triangle)};
  case 4: // ButtonBack
    return {Tone(Midi(67), 0.05f, 0.3f), Tone(Midi(60), 0.07f, 0.3f)};
  case 5: // ButtonConfirm
    return {Tone(Midi(72), 0.05f, 0.3f), Tone(Midi(79), 0.08f, 0.3f)};
  case 6: // ButtonChoose
    return {Tone(Midi(76), 0.06f, 0.3f, Waveform::Triangle)};
  case 7: // ButtonUpload
    return {Sweep(300, 1200, 0.18f, 0.3f, Waveform::Triangle)};
  case 8: // RewindPopup
    return {Tone(Midi(79), 0.07f), Tone(Midi(84), 0.12f)};
  case 9: // WindowShow
    return {Sweep(400, 700, 0.1f, 0.2f)};
  case 10: // WindowHide
    return {Sweep(700, 400, 0.1f, 0.2f)};
  case 11: // AlertPopup
    return {Tone(Midi(81), 0.08f, 0.35f, Waveform::Square, 0.04f), Tone(Midi(77), 0.1f, 0.3f, Waveform::Square, 0.05f)};
  case 12: // TimeAlert
    return {Tone(Midi(84), 0.08f, 0.35f, Waveform::Square, 0.03f), Rest(0.06f),
            Tone(Midi(84), 0.08f, 0.35f, Waveform::Square, 0.03f)};
  case 13: // AlertLight
    return {Tone(Midi(88), 0.12f, 0.25f, Waveform::Sine, 0.05f)};
  default:
    return {};
  }
}

// A loop of 16 eighth notes: the melody's scale steps above a root, with a bass note on every beat.
std::vector<ToneNote> MusicRecipe(int musicType) {
  struct Track {
    int root;
    float eighth;
    std::array<int, 16> melody;
  };
  static constexpr std::array<Track, 3> kTracks{{
      {60, 0.25f, {0, 4, 7, 4, 9, 7, 4, 2, 0, 4, 7, 12, 9, 7, 4, 2}},   // Lobby: calm, C major
      {62, 0.18f, {0, 3, 7, 10, 7, 3, 5, 7, 0, 3, 7, 12, 10, 7, 5, 3}}, // Gaming: brisk, D minor
      {57, 0.3f, {0, 7, 12, 7, 4, 7, 11, 7, 0, 7, 12, 14, 12, 11, 7, 4}},  // Rewinding: slow, A
  }};
  if (musicType < 0 || musicType >= static_cast<int>(kTracks.size())) return {};
  const Track& track = kTracks[static_cast<std::size_t>(musicType)];
  std::vector<ToneNote> notes;
  for (std::size_t i = 0; i < track.melody.size(); ++i) {
    float hz = Midi(track.root + track.melody[i]);
    // Mono clips: the bass sits on the beats as a lower note of the pair, the melody on the off-beats.
    if (i % 2 == 0)
      notes.push_back(ToneNote{hz / 2, hz / 2, track.eighth, 0.22f, Waveform::Triangle, 0.01f, track.eighth * 0.8f});
    else
      notes.push_back(ToneNote{hz, hz, track.eighth, 0.18f, Waveform::Triangle, 0.01f, track.eighth * 0.5f});
  }
  return notes;
}

constexpr std::array<const char*, 14> kEffectNames{
    "RewardCelebrate", "ClockTicking", "VoteUp",      "VoteDown",   "ButtonBack",  "ButtonConfirm", "ButtonChoose",
    "ButtonUpload",    "RewindPopup",  "WindowShow",  "WindowHide", "AlertPopup",  "TimeAlert",     "AlertLight"};
constexpr std::array<const char*, 3> kMusicNames{"Lobby", "Gaming", "Rewinding"};

} // namespace

AudioClipPtr StandInSounds::Effect(int soundType) {
  if (soundType < 0 || soundType >= static_cast<int>(kEffectNames.size())) return nullptr;
  return ToneSynth::MakeClip(std::string("sfx_") + kEffectNames[static_cast<std::size_t>(soundType)],
                             EffectRecipe(soundType));
}

AudioClipPtr StandInSounds::Music(int musicType) {
  if (musicType < 0 || musicType >= static_cast<int>(kMusicNames.size())) return nullptr;
  return ToneSynth::MakeClip(std::string("music_") + kMusicNames[static_cast<std::size_t>(musicType)],
                             MusicRecipe(musicType));
}

} // namespace qb
