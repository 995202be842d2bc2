// The game's fixed numbers, room types and keys, and the conversion of wire times to date-time ticks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace qb {

struct Constants {
  static constexpr int gameVersion = 11; // the protocol version; the first element of every room type
  static inline const std::string PublicGameMode = std::to_string(gameVersion) + ";jielong";
  static inline const std::string PrivateGameMode = std::to_string(gameVersion) + ";jielong;p";
  static inline const std::string DefaultDictDisplayName = "随机词库";
  static constexpr int DefaultNewRoomCapacity = 8;
  // Date-time ticks (100 ns since 0001-01-01 00:00:00) of 1970-01-01 00:00:00 UTC.
  static constexpr std::int64_t TickFrom1970 = 621'355'968'000'000'000;
  static constexpr int MinCreditAllowRandomJoin = 75;
  static constexpr int MinCreditAllowManullyJoin = 50;
  static constexpr int MinCreditInformUserToWatchAds = 80;
  static inline const std::string CreditInformUserKey = "low_watch_ad";
  static constexpr int MinChangeNameAdsRequired = 5;

  // The last tick of 9999-12-31, the end of the date-time range.
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;

  // A wire time in milliseconds since 1970 as UTC date-time ticks: TickFrom1970 + milliseconds x 10,000. Times from
  // a peer are outside input: values past either end of the date-time range give that end instead of overflowing.
  static constexpr std::int64_t UtcTicksFromMilliseconds(std::int64_t milliseconds) {
    constexpr std::int64_t lowest = -TickFrom1970 / 10'000;
    constexpr std::int64_t highest = (MaxTicks - TickFrom1970) / 10'000;
    if (milliseconds <= lowest) return 0;
    if (milliseconds > highest) return MaxTicks;
    return TickFrom1970 + milliseconds * 10'000;
  }
};

} // namespace qb
