// The replay-picture cache: each player's drawing rendered once into one texture of a fixed pool.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/routine/Waits.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/GameStateController.h"
#include "game/PaintAnswerView.h"
#include "game/PaintData.h"
#include "game/PaintView.h"
#include "game/RoundSends.h"
#include "game/UIViewTransitionManager.h"
#include "room/FetchPaintCache.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace qb {
namespace {

PaintView* ReplayPainter(const GameStateController& controller) {
  return controller.transitionManager ? dynamic_cast<PaintView*>(controller.transitionManager->paintView.Get())
                                      : nullptr;
}

// The player's texture: the one the player has, else the next of the pool. A texture handed out again is taken
// from the player it showed before, so a pool that wraps never shows one player's drawing as another's: that
// player has no picture until it is rendered again (the views then ask for it).
TexturePtr RewindSlot(GameStateController& c, const std::string& playerID) {
  if (auto it = c.cachedRewindPaints.find(playerID); it != c.cachedRewindPaints.end()) return it->second;
  if (c.rtPool.empty()) {
    ui::UiPainter* painter = Engine::Current().System<ui::UiSystem>().painter();
    if (!painter) return {};
    for (std::size_t i = 0; i < GameStateController::kRewindPoolSize; ++i)
      c.rtPool.push_back(painter->Device().CreateRenderTarget(PaintAnswerView::kPictureSize, PaintAnswerView::kPictureSize));
    c.fallbackRT = painter->Device().CreateRenderTarget(PaintAnswerView::kPictureSize, PaintAnswerView::kPictureSize);
  }
  if (static_cast<std::size_t>(c.currentRTIndex) >= c.rtPool.size()) {
    log::Warning("超出了RT数量，重新回到复用。游戏逻辑已经出现了问题。但不影响后续进行。");
    c.currentRTIndex = 0;
  }
  TexturePtr rt = c.rtPool[static_cast<std::size_t>(c.currentRTIndex++)];
  std::erase_if(c.cachedRewindPaints, [&](const auto& entry) { return entry.second == rt; });
  c.cachedRewindPaints[playerID] = rt;
  return rt;
}

} // namespace

Routine GameStateController::AddRewindPaintCache(std::string playerID, std::vector<std::string> paintJsonArray) {
  if (playerID.empty()) co_return;
  PaintView* view = ReplayPainter(*this);
  TexturePtr rt = RewindSlot(*this, playerID);
  if (!view || !rt) co_return;
  std::vector<PaintData> chunks;
  bool intact = true;
  for (const std::string& text : paintJsonArray)
    if (!chunks.emplace_back().FromJson(text)) intact = false;
  if (!intact) {
    log::Warning("A replay drawing of {} does not decode; the fallback picture stands in", playerID);
    for (PaintData& chunk : chunks) chunk.Dispose();
    chunks.clear();
    Routine draw = view->RestoreDataIntoRTAsync(view->fallback2DRenderer, rt);
    co_await std::move(draw);
    co_return;
  }
  if (chunks.empty()) chunks.emplace_back();
  Routine draw = view->RestoreDataIntoRTAsync(chunks, rt, false);
  co_await std::move(draw);
  for (PaintData& chunk : chunks) chunk.Dispose();
}

Routine GameStateController::AddFallbackRewindCache(std::string playerID) {
  PaintView* view = ReplayPainter(*this);
  TexturePtr rt = RewindSlot(*this, playerID);
  if (!view || !rt) co_return;
  Routine draw = view->RestoreDataIntoRTAsync(view->fallback2DRenderer, rt);
  co_await std::move(draw);
}

TexturePtr GameStateController::FetchRewindCache(const std::string& playerID, bool fallback) {
  bool exist = false;
  TexturePtr picture = FetchRewindCache(playerID, &exist);
  return exist || fallback ? picture : TexturePtr();
}

TexturePtr GameStateController::FetchRewindCache(const std::string& playerID, bool* exist) {
  const auto it = playerID.empty() ? cachedRewindPaints.end() : cachedRewindPaints.find(playerID);
  if (exist) *exist = it != cachedRewindPaints.end();
  return it != cachedRewindPaints.end() ? it->second : fallbackRT;
}

Routine GameStateController::MakeSureRewindCacheExist(std::vector<std::string>& players) {
  for (std::size_t i = 0; i < players.size();) {
    if (!cachedRewindPaints.contains(players[i])) {
      ++i;
      continue;
    }
    players[i] = std::move(players.back());
    players.pop_back();
  }
  if (players.empty()) co_return;
  log::Info("需要补{}幅画", players.size());
  auto holder = std::make_shared<std::optional<PaintMap>>();
  // Only this fetch's own handler is dropped at the end: another fetch still waiting keeps its own.
  Connection link = onLostPaintsFounded->Connect([holder](const PaintMap& paints) { *holder = paints; });
  const RoutineHandle sent = RoundSends::SendGameCommand(NetworkCommand::FetchPaintCache::GetV3(players));
  co_await sent;
  // A plain pointer in the wait: GCC 12 destroys a co_await operand's temporaries twice.
  const std::optional<PaintMap>* given = holder.get();
  const double deadline = Engine::Current().RealtimeSinceStartup() + kRewindFetchSeconds;
  co_await WaitUntil([given, deadline] {
    return given->has_value() || Engine::Current().RealtimeSinceStartup() >= deadline;
  });
  link.Disconnect();
  if (!holder->has_value()) {
    log::Warning("No answer to the request for {} replay drawings; they stay without a picture", players.size());
    co_return;
  }
  const PaintMap paints = std::move(**holder);
  holder->reset();
  for (const auto& [playerID, cache] : paints) {
    // Made before it is awaited: GCC 12 destroys class temporaries of a co_await expression twice.
    Routine render = IsDrawnContent(cache.ConfirmState) ? AddRewindPaintCache(playerID, cache.Paint)
                                                         : AddFallbackRewindCache(playerID);
    co_await std::move(render);
  }
}

} // namespace qb
