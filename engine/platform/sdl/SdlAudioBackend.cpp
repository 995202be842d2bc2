// SDL_mixer audio backend.
#include "engine/platform/sdl/SdlAudioBackend.h"

#include "engine/audio/ToneSynth.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {
// Plays clips on SDL_mixer channels and hands out voice ids to control them by. Play takes a
// cached chunk from ChunkFor, starts it on a free channel and records voice and chunk for that
// channel. SetVolume, Stop and IsPlaying go through ChannelOf, so a voice that has ended is
// ignored. If the constructor cannot open the device, open_ stays false and these calls do
// nothing.
constexpr int kChannels = 32;

// Clamps first, since Mix_Volume takes a negative value as a query: 0.5 gives 64, 1.7 gives 128.
int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
} // namespace

SdlAudioBackend::SdlAudioBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning("no sound: {}", SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    log::Warning("no sound: {}", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  const int channels = Mix_AllocateChannels(kChannels);
  channelVoices_.assign(static_cast<std::size_t>(channels), 0);
  channelChunks_.assign(static_cast<std::size_t>(channels), nullptr);
}

SdlAudioBackend::~SdlAudioBackend() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClip& clip) {
  if (auto found = chunks_.find(clip.Id()); found != chunks_.end()) return found->second;
  // Through a WAV image, so SDL_mixer converts rate and channels to the device's format.
  const std::vector<std::uint8_t> wav = EncodeWav(clip);
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (chunk == nullptr) log::Error("sound {}: {}", clip.Name(), Mix_GetError());
  // A failed load is stored as nullptr too, so a bad clip is logged once and not retried.
  chunks_[clip.Id()] = chunk;
  return chunk;
}

int SdlAudioBackend::ChannelOf(VoiceId voice) const {
  if (!open_ || voice == 0) return -1;
  for (std::size_t channel = 0; channel < channelVoices_.size(); ++channel) {
    if (channelVoices_[channel] != voice) continue;
    const int c = static_cast<int>(channel);
    // A finished voice keeps its entry until the channel is reused, so the mixer is asked whether
    // the channel still plays this chunk.
    return Mix_Playing(c) && Mix_GetChunk(c) == channelChunks_[channel] ? c : -1;
  }
  return -1;
}

VoiceId SdlAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (chunk == nullptr) return 0;
  const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || static_cast<std::size_t>(channel) >= channelVoices_.size()) {
    log::Warning("sound {} not played: {}", clip.Name(), Mix_GetError());
    return 0;
  }
  // A channel keeps the volume of its previous voice, so it is set on every start.
  Mix_Volume(channel, MixVolume(volume));
  const VoiceId voice = nextVoice_++;
  // On wrap-around 0 is skipped, because it means "no voice".
  if (nextVoice_ == 0) nextVoice_ = 1;
  channelVoices_[static_cast<std::size_t>(channel)] = voice;
  channelChunks_[static_cast<std::size_t>(channel)] = chunk;
  return voice;
}

void SdlAudioBackend::SetVolume(VoiceId voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

void SdlAudioBackend::Stop(VoiceId voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) {
    Mix_HaltChannel(channel);
    channelVoices_[static_cast<std::size_t>(channel)] = 0;
  }
}

bool SdlAudioBackend::IsPlaying(VoiceId voice) const { return ChannelOf(voice) >= 0; }

} // namespace qb
