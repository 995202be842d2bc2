// The game's stand-in sounds, synthesised in memory at start-up: a short tone or noise per sound effect and a simple
// loop per music track. Deterministic, so every run (and every test) gets the same samples.
#pragma once

#include "engine/audio/AudioClip.h"

namespace qb {

class StandInSounds {
public:
  // Effects by `SoundController::SoundType` value (0 ... 13), tracks by `SoundController::MusicType` value (0 ... 2);
  // nullptr outside those ranges.
  static AudioClipPtr Effect(int soundType);
  static AudioClipPtr Music(int musicType);
};

} // namespace qb
