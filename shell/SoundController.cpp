// Sound effects and the damped music cross-fade.
#include "shell/SoundController.h"

#include "engine/core/Engine.h"
#include "engine/core/SmoothDamp.h"
#include "shell/StandInSounds.h"

namespace qb {

SoundController* SoundController::controller = nullptr;

void SoundController::Awake() {
  controller = this;
  // -1 matches no track index, so every track fades towards silence until SwitchMusic picks one.
  currentMusicIndex = -1;
}

void SoundController::OnDestroy() {
  if (controller == this) controller = nullptr;
}

void SoundController::PlaySound(SoundType sound) {
  if (!controller) return;
  const auto index = static_cast<std::size_t>(sound);
  // A sound without a player, whether the list is too short or the entry is null, is skipped
  // silently.
  if (index >= controller->soundClips.size() || !controller->soundClips[index]) return;
  controller->soundClips[index]->Play();
}

void SoundController::SwitchMusic(MusicType music) {
  // Only the index changes here; Update then does the cross-fade over the following frames.
  if (controller) controller->currentMusicIndex = static_cast<int>(music);
}

void SoundController::StopMusic() {
  if (controller) controller->currentMusicIndex = -1;
}

// Each track moves independently towards its own target. The damps carry SmoothDamp's velocity
// from one frame to the next, so the caller must pass the same array every time.
void SoundController::StepMusicFade(float* volumes, float* damps, int count, int current, float musicVolume,
                                    float dt) {
  for (int i = 0; i < count; ++i) {
    const float volume = volumes[i];
    float next;
    if (i == current) {
      const float target = musicVolume;
      // Both values must be silent to snap to 0. With a target of 0.6, a track at 0 still rises;
      // with a target of 0.02, a track at 0.5 fades down first and snaps once it is at or below
      // 0.025.
      next = (target <= kSilentVolume && volume <= kSilentVolume)
                 ? 0.0f
                 : SmoothDamp(volume, target, damps[i], kMusicSmoothTime, dt);
    } else {
      // SmoothDamp only creeps towards 0, so the snap ends the tail: a volume of 0.02 becomes
      // exactly 0 in the next step.
      next = volume <= kSilentVolume ? 0.0f : SmoothDamp(volume, 0.0f, damps[i], kMusicSmoothTime, dt);
    }
    volumes[i] = next;
  }
}

void SoundController::Update() {
  const int count = static_cast<int>(musics.size());
  // StepMusicFade indexes volumes and damps by the same count, so the sizes must match; a changed
  // track count restarts all velocities at 0.
  if (static_cast<int>(musicVolumeDamps.size()) != count) musicVolumeDamps.assign(musics.size(), 0.0f);
  volumes_.resize(musics.size());
  // A null track keeps its slot with volume 0, so the indices still line up with
  // currentMusicIndex.
  for (int i = 0; i < count; ++i) volumes_[i] = musics[i] ? musics[i]->Volume() : 0.0f;
  // Unscaled time lets the fade go on while the game's time scale is slowed or zero.
  StepMusicFade(volumes_.data(), musicVolumeDamps.data(), count, currentMusicIndex, musicVolume,
                Engine::Current().Time().unscaledDeltaTime);
  for (int i = 0; i < count; ++i) {
    if (!musics[i]) continue;
    musics[i]->SetVolume(volumes_[i]);
    const bool on = volumes_[i] > kSilentVolume;
    // SetEnabled is called only on a change. Build sets playOnEnable on the tracks, so switching
    // one on is what starts it.
    if (musics[i]->enabled() != on) musics[i]->SetEnabled(on);
  }
}

SoundController& SoundController::Build(GameObject& parent, AudioBackend& backend) {
  auto& sound = parent.CreateChild("SoundController").AddComponent<SoundController>();
  for (int i = 0; i < kMusicTypeCount; ++i) {
    auto player = std::make_unique<AudioSource>(backend);
    player->clip = StandInSounds::Music(i);
    player->loop = true;
    player->playOnEnable = true;
    player->SetVolume(0);
    player->SetEnabled(false);
    // The raw pointer must be taken before the move below, which empties the local unique_ptr. The
    // player itself stays at the same address, so the pointer remains valid while players_ owns
    // it.
    sound.musics.push_back(player.get());
    sound.players_.push_back(std::move(player));
  }
  for (int i = 0; i < kSoundTypeCount; ++i) {
    auto player = std::make_unique<AudioSource>(backend);
    player->clip = StandInSounds::Effect(i);
    player->SetVolume(0.8f);
    sound.soundClips.push_back(player.get());
    sound.players_.push_back(std::move(player));
  }
  return sound;
}

} // namespace qb
