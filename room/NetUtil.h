// The room-server client's log lines: "NetV3 Log: ...", "NetV3 Warning: ..." and "NetV3 Error: ..." wrapped in a
// rich-text colour tag "<color=#RRGGBBAA>...</color>". A line is formatted only when its level reaches a sink, into
// the log's buffer on the stack. Never pass tokens or other secrets.
#pragma once

#include "engine/core/Log.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace qb::NetUtil {

namespace detail {

inline constexpr std::uint32_t kLogColour = 0x7FD4FFFF;
inline constexpr std::uint32_t kWarningColour = 0xFFD400FF;
inline constexpr std::uint32_t kErrorColour = 0xFF4040FF;

template <class... Args>
void Line(LogLevel level, std::uint32_t rgba, std::string_view kind, fmt::format_string<Args...> format,
          Args&&... args) {
  if (!log::Enabled(level)) return;
  fmt::basic_memory_buffer<char, log::kInlineLineBytes> line;
  fmt::format_to(fmt::appender(line), "<color=#{:08X}>NetV3 {}: ", rgba, kind);
  fmt::format_to(fmt::appender(line), format, std::forward<Args>(args)...);
  line.append(std::string_view("</color>"));
  log::Write(level, std::string_view(line.data(), line.size()));
}

} // namespace detail

template <class... Args> void Log(fmt::format_string<Args...> format, Args&&... args) {
  detail::Line(LogLevel::Info, detail::kLogColour, "Log", format, std::forward<Args>(args)...);
}
template <class... Args> void LogWarning(fmt::format_string<Args...> format, Args&&... args) {
  detail::Line(LogLevel::Warning, detail::kWarningColour, "Warning", format, std::forward<Args>(args)...);
}
template <class... Args> void LogError(fmt::format_string<Args...> format, Args&&... args) {
  detail::Line(LogLevel::Error, detail::kErrorColour, "Error", format, std::forward<Args>(args)...);
}

} // namespace qb::NetUtil
