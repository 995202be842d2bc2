// The advert SDK of the desktop build: an advert of our own that "plays" in a window over the game. A created
// advert loads for `loadSeconds` (or fails to, while `failLoads` is above 0), then is ready; shown, it counts down
// `playSeconds` with a progress bar and reports a completed view followed by closing, or only closing when the player
// taps "关闭" before the end. Everything runs on the frame loop, on the real-time clock.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "platform/ads/AdSdk.h"

#include <memory>
#include <string>
#include <vector>

namespace qb {

class GameObject;
namespace ui {
class Image;
class Label;
} // namespace ui

class StandInAdvertWindow;

class StandInAdSdk : public ads::AdSdk {
public:
  double loadSeconds = 1;
  double playSeconds = 5;
  int failLoads = 0;

  // The SDK with its window on `canvas` (hidden until an advert shows).
  static std::shared_ptr<StandInAdSdk> Build(GameObject& canvas);

  void Init(std::string appId, std::function<void(bool ok, const std::string& message)> onInit) override;
  std::shared_ptr<ads::RewardVideoAd> CreateRewardVideo(std::string positionId,
                                                        ads::RewardVideoCallbacks callbacks) override;
  void Toast(std::string_view text) override;

  StandInAdvertWindow* window = nullptr;
};

class StandInRewardVideo : public ads::RewardVideoAd, public std::enable_shared_from_this<StandInRewardVideo> {
public:
  enum class State { Loading, Ready, Failed, Showing, Done };
  bool IsReady() const override { return state == State::Ready; }
  void Show() override;

  State state = State::Loading;
  double loadedAt = 0; // real time the load ends
  ads::RewardVideoCallbacks callbacks;
  StandInAdvertWindow* window = nullptr;
};

class StandInAdvertWindow : public Component {
public:
  ui::Label* countdown = nullptr;
  ui::Image* progress = nullptr;
  float progressWidth = 0;
  double playSeconds = 5;
  std::vector<std::weak_ptr<StandInRewardVideo>> loading;
  std::shared_ptr<StandInRewardVideo> playing;
  double startedAt = 0;
  int* failLoads = nullptr;

  void Play(std::shared_ptr<StandInRewardVideo> advert);
  // The close button: ends the advert without a completed view when it has not played to the end.
  void OnCloseClicked();
  // Advances loads and the playing advert; runs every frame, also while the window is hidden.
  void Tick();

  std::vector<Connection> connections;

protected:
  void Update() override;

private:
  void Finish(bool completed);
};

} // namespace qb
