// The scene's one sound controller: plays the short sound effects by type and cross-fades the music tracks, the
// track that should be heard rising to `musicVolume` and every other one falling to silence, frame by frame.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <vector>

namespace qb {

class SoundController : public Component {
public:
  enum class MusicType { Lobby = 0, Gaming = 1, Rewinding = 2 };
  enum class SoundType {
    RewardCelebrate = 0,
    ClockTicking = 1,
    VoteUp = 2,
    VoteDown = 3,
    ButtonBack = 4,
    ButtonConfirm = 5,
    ButtonChoose = 6,
    ButtonUpload = 7,
    RewindPopup = 8,
    WindowShow = 9,
    WindowHide = 10,
    AlertPopup = 11,
    TimeAlert = 12,
    AlertLight = 13,
  };
  static constexpr int kSoundTypeCount = 14;
  static constexpr int kMusicTypeCount = 3;

  // A track's volume at or below this is silence: the track is set to 0 and its player switched off.
  static constexpr float kSilentVolume = 0.025f;
  static constexpr float kMusicSmoothTime = 0.5f;

  // The live controller: set when it wakes, cleared when it is destroyed.
  static SoundController* controller;

  // Not owned; the scene keeps the players. Indexed by MusicType and SoundType.
  std::vector<AudioSource*> musics;
  std::vector<float> musicVolumeDamps;
  std::vector<AudioSource*> soundClips;
  float soundVolume = 1;
  float musicVolume = 0.6f;
  int currentMusicIndex = -1;

  // The controller on a new child of `parent`, with a player per effect and per track of the stand-in sounds,
  // owned by the controller; the tracks loop and start silent and switched off.
  static SoundController& Build(GameObject& parent, AudioBackend& backend);

  // Each does nothing while no controller is live.
  static void PlaySound(SoundType sound);
  static void SwitchMusic(MusicType music);
  static void StopMusic();

  // One frame of the cross-fade over every track: `volumes` and `damps` are read and written. A track plays while
  // its new volume is above kSilentVolume. Pure, so the arithmetic is testable on its own.
  static void StepMusicFade(float* volumes, float* damps, int count, int current, float musicVolume, float dt);

protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

private:
  // Per-frame scratch, kept so the fade allocates nothing once warm.
  std::vector<float> volumes_;
  std::vector<std::unique_ptr<AudioSource>> players_;
};

} // namespace qb
