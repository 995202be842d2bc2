// Rewarded adverts: initialises the advert SDK, keeps one rewarded advert loading (the first load 10 s after the
// SDK is ready, the next one 45 s after the previous load started once it failed or was closed; three failed loads
// in a row stop loading), shows it on request and, once the SDK reports a completed view, asks the backend for the
// reward through the operation stream and holds the busy circle until the grant was applied (or the wait's bound
// ran out), then runs the caller's action. The SDK's callbacks only set the atomic flags and numbers below, which
// the frame loop reads. One reward request runs per completed view.
#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Task.h"
#include "platform/ads/AdSdk.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qb {

class ConnectionCircle;

class AdMgr : public Component {
public:
  static constexpr const char* kCreditAdvert = "74";
  static constexpr const char* kGoldAdvert = "75";
  static constexpr const char* kPosition = "150";
  static constexpr double kFirstLoadDelay = 10;   // seconds after the last scheduled time
  static constexpr double kReloadAfter = 35;      // added to a load's start after a failure or a close
  static constexpr std::int32_t kRetries = 2;
  static constexpr double kRewardWaitSeconds = 20; // the bound of the wait for the grant

  ConnectionCircle* circle = nullptr;
  std::string appId = "quibbo-dev";
  // The SDK; none means the development mode, where a show grants at once without an advert.
  std::shared_ptr<ads::AdSdk> sdk;

  // Show the advert for credit or for gold; onEnd runs after the reward was applied to the record.
  void ShowCreditAdReward(std::function<void()> onEnd);
  void ShowGoldAddReward(std::function<void()> onEnd);
  // The reward request: queues it, holds the circle until the grant arrived or the bound ran out, runs onEnd.
  Routine WaitAndPlayAds(std::string advertId, std::function<void()> onEnd);

  // --- State, for tests ---------------------------------------------------------------------------------------
  bool HasAdvert() const { return advert_ != nullptr; }
  std::int32_t RetriesLeft() const { return flags_->initRetry.load(); }
  double NextLoadMark() const { return flags_->initAd2Flag.load(); }

protected:
  void Start() override;
  void LateUpdate() override;

private:
  Routine Initialise();
  void LoadAd(double loadTime);
  void Show(int kind, const char* advertId, std::function<void()> onEnd);

  std::shared_ptr<ads::RewardVideoAd> advert_;
  // Shared with the SDK's callbacks, which may outlive a load.
  struct Flags {
    std::atomic<bool> initialised{false};
    std::atomic<bool> shouldRewardAd{false};
    std::atomic<double> initAd2Flag{-1}; // the real-time second after which, plus 10 s, the next load starts
    std::atomic<std::int32_t> initRetry{0};
  };
  std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
  double now_ = 0;
  int lastWatchReward_ = -1; // 1 credit, 2 gold
  std::function<void()> pendingAction_;
};

} // namespace qb
