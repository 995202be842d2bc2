/*
 * Converts a player's card to and from JSON and derives the presence shown for it. Reading never
 * fails outwardly, because bad text yields a default card, and PresenceOf then turns a card and
 * the service time into a state that PresenceText names.
 */
#include "online/FriendRequestData.h"

#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "shell/UtilExtensions.h"

#include <algorithm>

namespace qb {

std::string FriendRequestData::ToJson() const { return json::ToText(*this); }

FriendRequestData FriendRequestData::ConvertFromJsonSafe(std::string_view text) {
  // Accepts the space and the codes from tab to carriage return. Empty text also counts as blank,
  // since all_of is true for an empty range.
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  if (blank) return {};
  FriendRequestData card;
  std::string error;
  if (json::FromText(text, card, error)) return card;
  // The text comes from another player: only its start goes to the log.
  log::Error("转换FriendRequestData时出现了错误，Json字符串为{} {}", text.substr(0, 256), error);
  // A fresh record, so fields read before the error do not leak out in a half-filled card.
  return {};
}

FriendPresence PresenceOf(const FriendRequestData& card, std::int64_t imServerTime) {
  // Age is tested first: a stale card reads as offline even when it still names a room.
  if (!UtilExtensions::IsFriendOnline(card.lastSyncTime, imServerTime)) return FriendPresence::Offline;
  if (!card.roomID) return FriendPresence::Wandering;
  return card.gamingState != 0 ? FriendPresence::Gaming : FriendPresence::Waiting;
}

const char* PresenceText(FriendPresence presence) {
  switch (presence) {
  case FriendPresence::Gaming: return "游戏中";
  case FriendPresence::Waiting: return "等待中";
  case FriendPresence::Wandering: return "闲逛中";
  default: return "离线中";
  }
}

} // namespace qb
