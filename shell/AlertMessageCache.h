// The one-slot holder for a toast raised off the main thread: written and taken as one unit, the newest wins.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qb {

class AlertMessageCache {
public:
  struct Entry {
    std::string message;
    float duration = 0;
  };

  // Any thread. Replaces what the slot held.
  void Put(std::string message, float duration) {
    std::lock_guard lock(mutex_);
    entry_ = Entry{std::move(message), duration};
  }

  // Main thread: empties the slot and hands back what it held, if anything.
  std::optional<Entry> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(entry_, std::nullopt);
  }

private:
  std::mutex mutex_;
  std::optional<Entry> entry_;
};

} // namespace qb
