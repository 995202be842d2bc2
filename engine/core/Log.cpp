// The process-wide log: a lock, the registered sinks and the stderr writer.
#include "engine/core/Log.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace qb {

// Carries a message from any thread to stderr and the registered sinks. Enabled is the cheap check
// made without the lock before a line is formatted; Write then takes the lock, checks the level
// again and delivers to one output after another. Holding the lock throughout keeps lines whole
// and in the same order everywhere, but a sink that logs from its own Write would lock the same
// mutex twice. Sinks are borrowed pointers and must be removed before they are destroyed.
std::string_view ToString(LogLevel level) {
  switch (level) {
  case LogLevel::Debug: return "debug";
  case LogLevel::Info: return "info";
  case LogLevel::Warning: return "warning";
  case LogLevel::Error: return "error";
  }
  return "?";
}

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  // Written under the mutex, read without it by Enabled: a line racing a change of these may be formatted for
  // nothing or dropped, as if it had come a moment earlier.
  std::atomic<LogLevel> minimum{LogLevel::Info};
  std::atomic<bool> stderrEnabled{true};
  // Mirrors sinks.size(), because the vector itself cannot be read without the lock.
  std::atomic<std::size_t> sinkCount{0};
};

// Built on first use, so code running during static initialisation can already log.
LogState& State() {
  static LogState state;
  return state;
}

} // namespace

namespace log {

bool Enabled(LogLevel level) {
  const LogState& state = State();
  return level >= state.minimum.load(std::memory_order_relaxed) &&
         (state.stderrEnabled.load(std::memory_order_relaxed) || state.sinkCount.load(std::memory_order_relaxed) > 0);
}

void Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Direct callers have not been through Enabled, and the minimum may have risen since it was
  // asked.
  if (level < state.minimum) return;
  if (state.stderrEnabled) {
    // The precision arguments are needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                 static_cast<int>(message.size()), message.data());
  }
  for (LogSink* sink : state.sinks) sink->Write(level, message);
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto hex = [&out](unsigned char byte) { out += fmt::format("\\x{:02x}", byte); };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // A newline becomes the four characters \x0a; doubling real backslashes keeps text that
      // already contained \x0a distinguishable from it.
      if (byte < 0x20 || byte == 0x7F) hex(byte);
      else if (byte == '\\') out += "\\\\";
      else out += static_cast<char>(byte);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = utf8::DecodeSequence(text, i, cp);
    // A byte that starts no valid sequence is escaped alone, and decoding resumes at the next
    // byte.
    const std::size_t n = length == 0 ? 1 : length;
    // Two-byte sequences up to U+009F are the C1 controls: U+0085 comes out as \xc2\x85, while
    // U+00E9 is copied unchanged.
    if (length == 0 || cp <= 0x9F) {
      for (std::size_t k = 0; k < n; ++k) hex(static_cast<unsigned char>(text[i + k]));
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

void AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(sink);
  State().sinkCount.store(State().sinks.size(), std::memory_order_relaxed);
}

// Waits for a Write in progress, so once this returns the sink is no longer called. A sink added
// twice is removed entirely.
void RemoveSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  State().sinkCount.store(sinks.size(), std::memory_order_relaxed);
}

void SetMinimumLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().minimum = level;
}

void SetStderrEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().stderrEnabled = enabled;
}

} // namespace log
} // namespace qb
