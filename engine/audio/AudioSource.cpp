// Audio source over an audio backend.
#include "engine/audio/AudioSource.h"

#include <algorithm>

namespace qb {

// Keeps at most one backend voice in voice_, where 0 means none. Starting anew and destruction
// both stop it, so the backend must outlive the source.
AudioSource::AudioSource(AudioBackend& backend) : backend_(backend) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::Play() {
  if (!enabled_ || !clip) return;
  Stop();
  voice_ = backend_.Play(*clip, volume_, loop);
}

void AudioSource::Stop() {
  if (voice_ != 0) backend_.Stop(voice_);
  voice_ = 0;
}

bool AudioSource::IsPlaying() const { return voice_ != 0 && backend_.IsPlaying(voice_); }

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  // An idle source just stores the volume, which the next Play passes on.
  if (IsPlaying()) backend_.SetVolume(voice_, volume_);
}

void AudioSource::SetEnabled(bool enabled) {
  // Without this, enabling twice would restart the clip under playOnEnable.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) {
    Stop();
  } else if (playOnEnable) {
    Play();
  }
}

} // namespace qb
