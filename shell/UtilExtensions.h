// Small utility operations on room players, presence times, toggle groups and JSON text.
#pragma once

#include "engine/core/Log.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "platform/json/JsonRecord.h"
#include "room/RoomPlayerRecord.h"
#include "room/RoomRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

namespace qb {

struct UtilExtensions {
  // The room's type up to its first ";" as a decimal integer; 0 when the room or its type is missing, the type
  // holds no ";", or the text before it is not an integer.
  static int GetRoomVersion(const RoomRecord* room);
  // commonNetworkState 1 (online) or relayNetworkState 3 (relay online).
  static bool IsPlayerOnline(const RoomPlayerRecord& player);
  // Bit IsReady of the player's status flags.
  static bool IsReady(const RoomPlayerRecord& player);
  // A friend's presence card is fresh when the instant-messaging server time minus the card's lastSyncTime (both in
  // seconds) is at most offlineSec; a card from the future counts as fresh. The difference is taken in 64 bits
  // before it becomes a float, so the 30 s edge holds at today's clock values.
  static bool IsFriendOnline(std::int64_t lastSyncTime, std::int64_t imServerTime, float offlineSec = 30);

  // Turns `toggle` on and makes its listeners run even when it was on already: an off toggle is turned on through
  // its setter; one already on raises its value-changed event by hand when `sendCallback`; then the group turns
  // the others off, raising their events only when `sendCallback`.
  static void NotifyToggleOnForcedRefresh(ui::ToggleGroup& group, ui::Toggle& toggle, bool sendCallback = true);
  // The same for the index-th of the group's active toggles (enabled and shown); nothing when there is none.
  static void NotifyToggleOnForcedRefresh(ui::ToggleGroup& group, int index, bool sendCallback = true);
  // The first of the group's active toggles that is on, in the group's order, or nullptr.
  static ui::Toggle* GetCurrentOnToggle(const ui::ToggleGroup& group);

  // Reads jsonData as T. Empty text: data is T's default and the result false, nothing logged. Text that is not a
  // valid T: what failed and the text are logged, data is T's default and the result false.
  template <json::Record T> static bool TryConvertJson(std::string_view jsonData, T& data) {
    data = T{};
    if (jsonData.empty()) return false;
    std::string error;
    if (json::FromText(jsonData, data, error)) return true;
    data = T{};
    LogConversionFailure(error, TypeName<T>(), jsonData);
    return false;
  }

private:
  static void LogConversionFailure(std::string_view error, std::string_view typeName, std::string_view jsonData);
  static std::string Demangle(const char* name);
  template <class T> static std::string TypeName() { return Demangle(typeid(T).name()); }
};

} // namespace qb
