/*
 * Plays a pretend reward advert in a window on the game's own canvas, from load to closing. Build
 * lays out the hidden window and gives the SDK a pointer to it. CreateRewardVideo lists a loading
 * advert there, Tick makes it ready or failed once its load time has passed, Show hands it to
 * Play, and Finish hides the window and runs the callbacks. The window's Update drives Tick while
 * it is visible, a ticker on the canvas while it is hidden. The list holds adverts weakly, so the
 * caller must keep its advert until Show.
 */
#include "online/StandInAdSdk.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/MiniAlertView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qb {

using namespace qb::ui;

namespace {

double RealNow() { return Engine::Current().Time().realtime; }

// Keeps the window's loads running while the window object is hidden.
class StandInAdTicker : public Component {
public:
  StandInAdvertWindow* window = nullptr;

protected:
  void Update() override {
    if (window && !window->gameObject().activeInHierarchy()) window->Tick();
  }
};

} // namespace

std::shared_ptr<StandInAdSdk> StandInAdSdk::Build(GameObject& canvas) {
  auto sdk = std::make_shared<StandInAdSdk>();
  GameObject& object = UiFactory::CreateStretched(canvas, "StandInAdvert");
  UiFactory::CreatePanel(object, "Shade", Color::FromHex(0x1B1726F0), 0, {0.5f, 0.5f}, {0, 0}, {4000, 4000});
  ui::Image& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                                           {900, 1100});
  GameObject& c = card.gameObject();
  StandInAdvertWindow& window = object.AddComponent<StandInAdvertWindow>();
  // Points at the SDK's own counter, so a value set after Build still reaches Tick; the SDK must
  // stay alive while the window ticks.
  window.failLoads = &sdk->failLoads;
  GameObject& heading = UiFactory::CreateObject(c, "Heading", {0.5f, 1}, {0, -110}, {800, 100});
  UiFactory::CreateLabel(heading, "Text", "Quibbo 画画猜猜", theme::kFontTitle, theme::kPrimary)
      .SetFontWeight(FontWeight::Bold);
  GameObject& body = UiFactory::CreateObject(c, "Body", {0.5f, 0.5f}, {0, 140}, {800, 300});
  UiFactory::CreateLabel(body, "Text", "邀请好友一起画画，\n看谁猜得又快又准！", theme::kFontHeading, theme::kInk);
  for (int i = 0; i < 5; ++i)
    UiFactory::CreatePanel(c, "Dot", i % 2 ? theme::kSecondary : theme::kPrimary, 40, {0.5f, 0.5f},
                           {static_cast<float>(i - 2) * 140, -90}, {90, 90});
  GameObject& count = UiFactory::CreateObject(c, "Countdown", {0.5f, 0.5f}, {0, -230}, {800, 70});
  window.countdown = &UiFactory::CreateLabel(count, "Text", "", theme::kFontBody, theme::kInkMuted);
  UiFactory::CreatePanel(c, "Track", theme::kSurfaceSunken, 14, {0.5f, 0.5f}, {0, -310}, {760, 28});
  window.progressWidth = 760;
  window.progress = &UiFactory::CreatePanel(c, "Progress", theme::kPrimary, 14, {0.5f, 0.5f}, {-380, -310}, {0, 28});
  // With the pivot on the left edge, at half of 760 left of centre, a growing width extends the
  // bar to the right only.
  UiFactory::Rect(window.progress->gameObject()).SetPivot({0, 0.5f});
  Button& close = UiFactory::CreateButton(c, "Close", "关闭", {0.5f, 0}, {0, 110}, {400, 110}, theme::kSecondary);
  window.connections.push_back(close.onClick.Connect([&window] { window.OnCloseClicked(); }));
  canvas.AddComponent<StandInAdTicker>().window = &window;
  object.SetActive(false);
  sdk->window = &window;
  return sdk;
}

void StandInAdSdk::Init(std::string, std::function<void(bool ok, const std::string& message)> onInit) {
  if (onInit) onInit(window != nullptr, window ? "" : "no advert window");
}

std::shared_ptr<ads::RewardVideoAd> StandInAdSdk::CreateRewardVideo(std::string, ads::RewardVideoCallbacks callbacks) {
  auto advert = std::make_shared<StandInRewardVideo>();
  advert->callbacks = std::move(callbacks);
  // Fixed at creation: created at 10.0 with loadSeconds 1, the advert is ready on the first tick
  // at or after 11.0.
  advert->loadedAt = RealNow() + loadSeconds;
  advert->window = window;
  if (window) {
    // The window keeps one play length, so the latest advert created sets it for whichever advert
    // plays.
    window->playSeconds = playSeconds;
    window->loading.push_back(advert);
  }
  return advert;
}

void StandInAdSdk::Toast(std::string_view text) { MiniAlertView::Show(2, text, false); }

void StandInRewardVideo::Show() {
  if (state != State::Ready || !window) return;
  window->Play(shared_from_this()); // the window holds the advert while it plays
}

void StandInAdvertWindow::Play(std::shared_ptr<StandInRewardVideo> advert) {
  playing = std::move(advert);
  playing->state = StandInRewardVideo::State::Showing;
  startedAt = RealNow();
  gameObject().SetActive(true);
  // Sets the countdown and the bar at once, rather than leaving the previous advert's last values
  // until the next Update.
  Tick();
}

void StandInAdvertWindow::OnCloseClicked() {
  if (playing) Finish(false);
}

void StandInAdvertWindow::Update() { Tick(); }

void StandInAdvertWindow::Tick() {
  const double now = RealNow();
  for (auto it = loading.begin(); it != loading.end();) {
    auto advert = it->lock();
    // Ready and Showing adverts stay listed untouched; expired, Done and Failed ones are removed.
    if (!advert || advert->state != StandInRewardVideo::State::Loading) {
      if (!advert || advert->state == StandInRewardVideo::State::Done || advert->state == StandInRewardVideo::State::Failed)
        it = loading.erase(it);
      else
        ++it;
      continue;
    }
    if (now >= advert->loadedAt) {
      // Each load that ends uses up one failure: with failLoads at 2, the next two fail and the
      // third becomes ready.
      if (failLoads && *failLoads > 0) {
        --*failLoads;
        advert->state = StandInRewardVideo::State::Failed;
        if (advert->callbacks.onLoadFailed) advert->callbacks.onLoadFailed();
      } else {
        advert->state = StandInRewardVideo::State::Ready;
      }
    }
    ++it;
  }
  if (!playing) return;
  // With playSeconds 5 and 1.2 s played, the label shows ceil(3.8) = 4 and the bar is 760 * 0.24 =
  // 182.4 wide.
  const double played = std::clamp(now - startedAt, 0.0, playSeconds);
  const int left = static_cast<int>(std::ceil(playSeconds - played));
  countdown->SetText(fmt::format("广告剩余 {} 秒", left));
  UiFactory::Rect(progress->gameObject()).SetSizeDelta({progressWidth * static_cast<float>(played / playSeconds), 28});
  if (played >= playSeconds) Finish(true);
}

void StandInAdvertWindow::Finish(bool completed) {
  // The local pointer keeps the advert alive through its callbacks. The window is emptied and
  // hidden before they run, so a callback may show another advert without this call hiding it
  // again.
  std::shared_ptr<StandInRewardVideo> advert = std::move(playing);
  playing.reset();
  advert->state = StandInRewardVideo::State::Done;
  gameObject().SetActive(false);
  if (completed && advert->callbacks.onViewCompleted) advert->callbacks.onViewCompleted("stand-in");
  if (advert->callbacks.onClosed) advert->callbacks.onClosed();
}

} // namespace qb
