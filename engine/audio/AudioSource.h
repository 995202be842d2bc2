// A player of one clip: play from the start (restarting if it plays), stop, loop, volume, and an enabled switch.
// Disabling stops the sound; enabling again starts the clip from the start when `playOnEnable` is set (how music
// tracks switch on and off while they fade).
#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

namespace qb {

class AudioSource {
public:
  explicit AudioSource(AudioBackend& backend);
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  AudioClipPtr clip;
  bool loop = false;
  bool playOnEnable = false;

  // Does nothing while disabled or without a clip.
  void Play();
  void Stop();
  bool IsPlaying() const;

  float Volume() const { return volume_; }
  // Clamped to 0 ... 1; applies to the playing sound at once.
  void SetVolume(float volume);

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

private:
  AudioBackend& backend_;
  VoiceId voice_ = 0;
  float volume_ = 1;
  bool enabled_ = true;
};

} // namespace qb
