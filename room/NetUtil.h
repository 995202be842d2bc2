// The room-server client's log lines: "NetV3 Log: ...", "NetV3 Warning: ..." and "NetV3 Error: ..." wrapped in a
// rich-text colour tag. Never pass tokens or other secrets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::NetUtil {

// "<color=#RRGGBBAA>text</color>" with the colour as eight hexadecimal digits.
std::string CoverByColor(std::string_view text, std::uint32_t rgba);

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

} // namespace qb::NetUtil
