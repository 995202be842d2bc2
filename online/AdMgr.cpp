/*
 * Carries a rewarded advert from loading to the player's reward. Initialise sets the mark
 * `initAd2Flag`, and LateUpdate calls LoadAd when that mark is due. Show stores the kind and the
 * caller's action; when the SDK reports a completed view, LateUpdate starts WaitAndPlayAds with
 * them. The callbacks hold `flags_` weakly, so one that arrives after the component is gone
 * changes no state.
 */
#include "online/AdMgr.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/TcbMsg.h"
#include "shell/ConnectionCircle.h"
#include "shell/MiniAlertView.h"

#include <memory>

namespace qb {

namespace {

double RealNow() { return Engine::Current().Time().realtime; }

} // namespace

void AdMgr::Start() { StartRoutine(Initialise()); }

Routine AdMgr::Initialise() {
  flags_->shouldRewardAd = false;
  lastWatchReward_ = -1;
  if (!sdk) co_return; // the development mode: no SDK
  co_await WaitForNextFrame();
  log::Info("  初始化广告SDK~ ");
  std::weak_ptr<Flags> weak = flags_;
  sdk->Init(appId, [weak](bool ok, const std::string& message) {
    if (!ok) {
      log::Warning("advert SDK initialisation failed: {}", log::Escaped(message));
      return;
    }
    if (auto flags = weak.lock()) flags->initialised = true;
  });
  // Awaited lambdas capture plain pointers: GCC 12 destroys the temporaries of a co_await expression twice. The
  // frame's own shared pointers keep the targets alive.
  const Flags* flags = flags_.get();
  // A failed initialisation leaves the flag unset, so the routine stays here and no load is
  // scheduled.
  co_await WaitUntil([flags] { return flags->initialised.load(); });
  log::Info(" 初始化广告SDK 完成");
  flags_->initRetry = kRetries;
  flags_->initAd2Flag = RealNow();
}

void AdMgr::LateUpdate() {
  // The exchange reads and clears the flag in one step, so a completed view is not handled twice.
  if (flags_->shouldRewardAd.exchange(false)) {
    const char* advertId = lastWatchReward_ == 1 ? kCreditAdvert : lastWatchReward_ == 2 ? kGoldAdvert : nullptr;
    if (advertId) StartRoutine(WaitAndPlayAds(advertId, pendingAction_));
    lastWatchReward_ = -1;
  }
  now_ = RealNow();
  const double mark = flags_->initAd2Flag.load();
  // A load started at second 100 that fails sets the mark to 135, so the next one starts once the
  // clock passes 145.
  if (mark > 0 && now_ - mark > kFirstLoadDelay) {
    // Cleared before LoadAd, whose callbacks may set a new mark.
    flags_->initAd2Flag = -1;
    LoadAd(now_);
  }
}

void AdMgr::LoadAd(double loadTime) {
  if (flags_->initRetry.load() < 0) {
    log::Warning(" 重试加载广告的次数用完 !");
    return;
  }
  std::weak_ptr<Flags> weak = flags_;
  ads::RewardVideoCallbacks callbacks;
  callbacks.onViewCompleted = [weak](const std::string& text) {
    log::Info("我看完广告{}了", log::Escaped(text));
    if (auto flags = weak.lock()) flags->shouldRewardAd = true;
  };
  callbacks.onLoadFailed = [weak, loadTime] {
    auto flags = weak.lock();
    if (!flags) return;
    // From 2, failures in a row leave 1, 0 and -1, and LoadAd refuses below 0. A closed advert
    // restores the 2.
    const std::int32_t left = --flags->initRetry;
    log::Warning(" 加载广告{}失败  剩余重试次数{}", kPosition, left);
    flags->initAd2Flag = loadTime + kReloadAfter;
  };
  callbacks.onClosed = [weak, loadTime] {
    auto flags = weak.lock();
    if (!flags) return;
    flags->initRetry = kRetries;
    flags->initAd2Flag = loadTime + kReloadAfter;
  };
  advert_ = sdk->CreateRewardVideo(kPosition, std::move(callbacks));
}

void AdMgr::ShowCreditAdReward(std::function<void()> onEnd) { Show(1, kCreditAdvert, std::move(onEnd)); }

void AdMgr::ShowGoldAddReward(std::function<void()> onEnd) { Show(2, kGoldAdvert, std::move(onEnd)); }

void AdMgr::Show(int kind, const char* advertId, std::function<void()> onEnd) {
  if (!sdk) {
    log::Info("编辑器模拟看完广告 {}", advertId);
    StartRoutine(WaitAndPlayAds(advertId, std::move(onEnd)));
    return;
  }
  if (!advert_) {
    sdk->Toast("请先初始化");
    return;
  }
  if (!advert_->IsReady()) {
    MiniAlertView::Show(2, "广告正在加载中，请您稍后再试。", false);
    return;
  }
  // Both are stored before the advert is shown, since LateUpdate needs them once the view is
  // completed.
  pendingAction_ = std::move(onEnd);
  lastWatchReward_ = kind;
  advert_->Show();
}

Routine AdMgr::WaitAndPlayAds(std::string advertId, std::function<void()> onEnd) {
  ConnectionCircle* busy = circle;
  if (busy) busy->RequireCircle(*this);
  // Shared with the reply handler, which may still write to it after the deadline has ended this
  // routine.
  auto gained = std::make_shared<int>(0); // 0 waiting, 1 applied, 2 dropped
  TcbMsg::SendViewAD([gained](bool applied) { *gained = applied ? 1 : 2; }, advertId);
  const double deadline = RealNow() + kRewardWaitSeconds;
  const int* state = gained.get();
  co_await WaitUntil([state, deadline] { return *state != 0 || RealNow() >= deadline; });
  if (*gained != 1) log::Warning("advert {} reward not granted ({})", advertId, *gained == 2 ? "dropped" : "no answer");
  if (busy) busy->ReleaseCircle(*this);
  // Cleared before `onEnd` runs, so an advert requested from inside `onEnd` keeps its own action.
  pendingAction_ = nullptr;
  if (*gained == 1 && onEnd) onEnd();
}

} // namespace qb
