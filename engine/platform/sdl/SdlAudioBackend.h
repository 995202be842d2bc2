// The audio backend over SDL_mixer: one mixer channel per playing voice, clips converted once (by clip id) into
// mixer chunks. Without a sound device it stays silent and says so once in the log.
#pragma once

#include "engine/audio/AudioBackend.h"

#include <SDL_mixer.h>

#include <unordered_map>
#include <vector>

namespace qb {

class SdlAudioBackend final : public AudioBackend {
public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  bool IsOpen() const { return open_; }

  VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(VoiceId voice, float volume) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;

private:
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  // The channel the voice plays on, or -1 when it has ended.
  int ChannelOf(VoiceId voice) const;

  bool open_ = false;
  VoiceId nextVoice_ = 1;
  std::unordered_map<std::uint64_t, Mix_Chunk*> chunks_;
  // Per channel: the voice started on it last, and its chunk.
  std::vector<VoiceId> channelVoices_;
  std::vector<Mix_Chunk*> channelChunks_;
};

} // namespace qb
