// Recording audio backend for tests.
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>

namespace qb {

// Simulates voices as a map from id to volume, where presence in playing_ means playing. Calls
// that change a voice are logged in order with clamped volumes, even for unknown voices, so tests
// see redundant ones too.
VoiceId NullAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
  const VoiceId voice = nextVoice_++;
  volume = std::clamp(volume, 0.0f, 1.0f);
  playing_[voice] = volume;
  calls_.push_back({CallKind::Play, voice, clip.Name(), volume, loop});
  return voice;
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // An ended voice is not added back, or IsPlaying would report it alive again.
  if (auto found = playing_.find(voice); found != playing_.end()) found->second = volume;
  calls_.push_back({CallKind::SetVolume, voice, {}, volume, false});
}

void NullAudioBackend::Stop(VoiceId voice) {
  playing_.erase(voice);
  calls_.push_back({CallKind::Stop, voice, {}, 0, false});
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const { return playing_.contains(voice); }

float NullAudioBackend::VolumeOf(VoiceId voice) const {
  auto found = playing_.find(voice);
  return found == playing_.end() ? 0 : found->second;
}

} // namespace qb
