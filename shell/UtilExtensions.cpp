// Utility operations on room players, presence times and JSON text.
#include "shell/UtilExtensions.h"

#include "room/UserSharedBooleanMask.h"

#include <charconv>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace qb {

int UtilExtensions::GetRoomVersion(const RoomRecord* room) {
  if (!room) return 0;
  const std::string_view type = room->type;
  const std::size_t semicolon = type.find(';');
  if (semicolon == std::string_view::npos) return 0;
  // The semicolon's position is also the length of the text before it: "12;abc" leaves "12",
  // giving version 12.
  const std::string_view digits = type.substr(0, semicolon);
  int version = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  // from_chars stops at the first character that is not a digit, so the end check rejects "3a;x".
  // An empty prefix or a number too large for int sets ec and also gives 0.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return version;
}

bool UtilExtensions::IsPlayerOnline(const RoomPlayerRecord& player) {
  return player.commonNetworkState == 1 || player.relayNetworkState == 3;
}

bool UtilExtensions::IsReady(const RoomPlayerRecord& player) {
  return UserSharedBooleanMask(player.customPlayerStatus)[UserSharedBooleanType::IsReady];
}

bool UtilExtensions::IsFriendOnline(std::int64_t lastSyncTime, std::int64_t imServerTime, float offlineSec) {
  // Returning here for equal or future times leaves a positive difference below, which the
  // unsigned subtraction yields correctly even where a signed one would overflow.
  if (lastSyncTime >= imServerTime) return true;
  const std::uint64_t elapsed = static_cast<std::uint64_t>(imServerTime) - static_cast<std::uint64_t>(lastSyncTime);
  // The limit itself still counts as online: with offlineSec 30, a card from 1000 is fresh at 1030
  // and stale at 1031.
  return static_cast<float>(elapsed) <= offlineSec;
}

void UtilExtensions::NotifyToggleOnForcedRefresh(ui::ToggleGroup& group, ui::Toggle& toggle, bool sendCallback) {
  if (!toggle.isOn()) toggle.SetIsOn(true);
  else if (sendCallback) toggle.onValueChanged.Raise(true);
  // The group is told last, when the toggle is already on.
  group.NotifyToggleOn(toggle, sendCallback);
}

void UtilExtensions::NotifyToggleOnForcedRefresh(ui::ToggleGroup& group, int index, bool sendCallback) {
  if (index < 0) return;
  int position = 0;
  for (ui::Toggle* toggle : group.Toggles()) {
    if (!toggle->isActiveAndEnabled()) continue;
    // The position advances only past active toggles. With the first and third active and the
    // second hidden, index 1 selects the third.
    if (position++ == index) {
      NotifyToggleOnForcedRefresh(group, *toggle, sendCallback);
      return;
    }
  }
}

ui::Toggle* UtilExtensions::GetCurrentOnToggle(const ui::ToggleGroup& group) {
  for (ui::Toggle* toggle : group.Toggles())
    if (toggle->isActiveAndEnabled() && toggle->isOn()) return toggle;
  return nullptr;
}

void UtilExtensions::LogConversionFailure(std::string_view error, std::string_view typeName,
                                          std::string_view jsonData) {
  log::Error("{}", error);
  log::Error("转换JSON数据时候出现错误，目标类型 [{}]，JsonData [{}]", typeName, jsonData);
}

std::string UtilExtensions::Demangle(const char* name) {
  int status = 0;
  // Given no buffer, __cxa_demangle allocates the result with malloc, so it must be released with
  // std::free rather than delete.
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         std::free);
  // A name that cannot be demangled is returned as it came, so the log still identifies the type.
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

} // namespace qb
