/*
 * Stateless helpers turn room data into colours, texts and card positions; RefreshSchedule adds a
 * countdown whose dirty_ is empty while no redraw is pending.
 */
#include "lobby/ReadyListRules.h"

#include "shell/Constants.h"

#include <algorithm>
#include <cctype>

namespace qb {

namespace {
constexpr Color Rgb(int r, int g, int b) {
  return {static_cast<float>(r) / 255, static_cast<float>(g) / 255, static_cast<float>(b) / 255, 1};
}
} // namespace

Color CreditColor(int credit, Color normal) {
  if (credit < 60) return Rgb(255, 60, 95);
  if (credit <= 75) return Rgb(255, 115, 0);
  return normal;
}

std::string DictionaryDisplayText(std::string_view dictName) {
  std::string text(dictName);
  std::replace(text.begin(), text.end(), '#', ' ');
  // Only this copy is lowered, so other names keep their case.
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "default") return Constants::DefaultDictDisplayName;
  return text;
}

std::string InvitationText(std::string_view roomId, std::string_view storePageURL) {
  std::string text = "画笔准备好了，就差你一个！Quibbo见！我正在玩《Quibbo》词汇接龙，房间号：[@";
  text += roomId;
  text += "@]，复制这条消息即可加入房间。点击链接下载游戏，来和我一起歪出天际！";
  text += storePageURL;
  return text;
}

void RefreshSchedule::StatusChanged() {
  if (!dirty_) dirty_ = kBatchTime;
}

// With nothing pending, 10000 loses to 0.05; a pending 0.2 drops to 0.05, and a pending 0 stays.
void RefreshSchedule::KickModeChanged() { dirty_ = std::min(dirty_.value_or(10000.0f), 0.05f); }

bool RefreshSchedule::Step(float dt) {
  if (!dirty_) return false;
  *dirty_ -= dt;
  // Once due, later calls keep returning true until Clear.
  return *dirty_ <= 0;
}

CardPlacement CardPlacementFor(int seatIndex) {
  static constexpr float kX[] = {0, 250, -250, 0};
  // The second modulo keeps negative indices inside kX: -1 gives column 3. Seat 6 gives column 2,
  // row 1: x -250, pointerY 0.
  const int column = ((seatIndex % 4) + 4) % 4;
  const int row = seatIndex / 4;
  return {column < 2, kX[column], row == 0 ? 305.0f : row == 2 ? -305.0f : 0.0f};
}

} // namespace qb
