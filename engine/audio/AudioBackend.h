// The sound device as audio sources use it: voices that play a clip from its start, once or looping, at a volume.
// The SDL layer implements it with SDL_mixer; NullAudioBackend records the calls for tests. Main thread only.
#pragma once

#include "engine/audio/AudioClip.h"

#include <cstdint>

namespace qb {

// 0 is never a voice: Play returns it when nothing could be played.
using VoiceId = std::uint32_t;

class AudioBackend {
public:
  virtual ~AudioBackend() = default;
  // volume 0 ... 1 (clamped).
  virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  // Stopping a voice that has ended or never existed does nothing.
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
};

} // namespace qb
