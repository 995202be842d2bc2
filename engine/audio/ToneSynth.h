// Our own small synthesiser for the stand-in sounds: tones with an attack/decay envelope, noise bursts, sweeps and
// short note sequences, rendered to 16-bit mono PCM. Deterministic: the same recipe gives the same samples.
#pragma once

#include "engine/audio/AudioClip.h"

#include <memory>
#include <string>
#include <vector>

namespace qb {

enum class Waveform { Sine, Square, Triangle, Noise };

struct ToneNote {
  // Frequency at the start and at the end of the note (a sweep when they differ); ignored by noise.
  float startHz = 440;
  float endHz = 440;
  float seconds = 0.1f;
  float volume = 0.5f;
  Waveform waveform = Waveform::Sine;
  float attackSeconds = 0.005f;
  // Exponential decay time constant; 0 holds the level to the end (with a short release against clicks).
  float decaySeconds = 0;
};

class ToneSynth {
public:
  static constexpr int kSampleRate = 44100;

  // The notes one after another.
  static std::vector<std::int16_t> Render(const std::vector<ToneNote>& notes);
  static std::shared_ptr<AudioClip> MakeClip(std::string name, const std::vector<ToneNote>& notes);
};

// A RIFF WAVE file (PCM 16-bit) of a clip, as bytes.
std::vector<std::uint8_t> EncodeWav(const AudioClip& clip);

} // namespace qb
