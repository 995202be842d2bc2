// The store's rewarded-advert SDK as the game uses it: initialise with an application id, create a rewarded video
// for a position id, ask whether it is ready, show it, and show a plain toast. The SDK may call every callback on
// a thread of its own, outside the frame loop; callers only set flags and numbers in them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qb::ads {

struct RewardVideoCallbacks {
  std::function<void(const std::string& text)> onViewCompleted; // watched to the end
  std::function<void()> onLoadFailed;
  std::function<void()> onClosed; // after a completed view too
};

class RewardVideoAd {
public:
  virtual ~RewardVideoAd() = default;
  virtual bool IsReady() const = 0;
  virtual void Show() = 0;
};

class AdSdk {
public:
  virtual ~AdSdk() = default;
  // `onInit` is called once, with success or a failure text.
  virtual void Init(std::string appId, std::function<void(bool ok, const std::string& message)> onInit) = 0;
  // A new advert that starts loading at once.
  virtual std::shared_ptr<RewardVideoAd> CreateRewardVideo(std::string positionId, RewardVideoCallbacks callbacks) = 0;
  virtual void Toast(std::string_view text) = 0;
};

} // namespace qb::ads
