// Levelled logging for every layer. Messages go to every registered sink; the standard sink writes to stderr.
// Thread-safe: workers may log. Never pass tokens, tickets, signatures or their inputs to these functions.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace qb {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view ToString(LogLevel level);

class LogSink {
public:
  virtual ~LogSink() = default;
  // Called under the log's lock, from whichever thread logged.
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

namespace log {

void Write(LogLevel level, std::string_view message);
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// Messages below this level are dropped before reaching any sink (stderr included). Default: Info.
void SetMinimumLevel(LogLevel level);
// Whether the standard stderr sink writes; tests that capture the log may quiet it.
void SetStderrEnabled(bool enabled);

// `text` from outside (a peer's ids, names, paths) made safe for one log line: control characters (C0, DEL, C1),
// bytes that are not UTF-8 and the backslash are written as \xNN (the backslash as \\), so that no value can
// end a line, forge another or send a terminal escape. Other UTF-8 letters stay as they are.
std::string Escaped(std::string_view text);

// Whether a message of `level` would reach anything: it is at or above the minimum level and the stderr sink
// writes or a sink is registered. The functions below format nothing otherwise.
bool Enabled(LogLevel level);

// The capacity of the line buffer on the stack: shorter lines are formatted without touching the heap.
inline constexpr std::size_t kInlineLineBytes = 512;

template <class... Args> void Format(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
  if (!Enabled(level)) return;
  fmt::basic_memory_buffer<char, kInlineLineBytes> line;
  fmt::format_to(fmt::appender(line), format, std::forward<Args>(args)...);
  Write(level, std::string_view(line.data(), line.size()));
}

template <class... Args> void Debug(fmt::format_string<Args...> format, Args&&... args) {
  Format(LogLevel::Debug, format, std::forward<Args>(args)...);
}
template <class... Args> void Info(fmt::format_string<Args...> format, Args&&... args) {
  Format(LogLevel::Info, format, std::forward<Args>(args)...);
}
template <class... Args> void Warning(fmt::format_string<Args...> format, Args&&... args) {
  Format(LogLevel::Warning, format, std::forward<Args>(args)...);
}
template <class... Args> void Error(fmt::format_string<Args...> format, Args&&... args) {
  Format(LogLevel::Error, format, std::forward<Args>(args)...);
}

} // namespace log

// Registers a sink for its lifetime.
class ScopedLogSink {
public:
  explicit ScopedLogSink(LogSink& sink) : sink_(&sink) { log::AddSink(sink_); }
  ~ScopedLogSink() { log::RemoveSink(sink_); }
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
  LogSink* sink_;
};

} // namespace qb
