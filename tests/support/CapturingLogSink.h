// A log sink that keeps every message, for tests that check what was (or was not) logged.
#pragma once

#include "engine/core/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace qb::test {

class CapturingLogSink : public LogSink {
public:
  struct Entry {
    LogLevel level;
    std::string message;
  };

  CapturingLogSink() : scope_(*this) {}

  void Write(LogLevel level, std::string_view message) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(message)});
  }

  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

  // Whether any message at or above `level` contains `text`.
  bool Contains(std::string_view text, LogLevel level = LogLevel::Debug) const {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
      if (entry.level >= level && entry.message.find(text) != std::string::npos) return true;
    return false;
  }

  // How many messages contain `text`.
  int Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const Entry& entry : entries_) count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  ScopedLogSink scope_;
};

} // namespace qb::test
