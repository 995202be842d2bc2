// An audio backend that plays nothing and records every call, for tests. Voices play until stopped (looping) or
// until `Finish` ends them, so tests decide when a one-shot sound is over.
#pragma once

#include "engine/audio/AudioBackend.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

class NullAudioBackend : public AudioBackend {
public:
  enum class CallKind { Play, SetVolume, Stop };
  struct Call {
    CallKind kind;
    VoiceId voice;
    // Play: the clip's name; empty otherwise.
    std::string clip;
    float volume = 0;
    bool loop = false;
    friend bool operator==(const Call&, const Call&) = default;
  };

  VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(VoiceId voice, float volume) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;

  // Ends a voice as if its clip had played to the end.
  void Finish(VoiceId voice) { playing_.erase(voice); }
  float VolumeOf(VoiceId voice) const;
  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

private:
  VoiceId nextVoice_ = 1;
  std::unordered_map<VoiceId, float> playing_;
  std::vector<Call> calls_;
};

} // namespace qb
