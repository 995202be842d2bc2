// The count of outstanding requests of a shared overlay: the first request shows it, the last release hides it, and
// a release with nothing outstanding changes nothing (the count never goes below 0).
#pragma once

namespace qb {

class OverlayCounter {
public:
  // Counts a request; true when it is the first (0 to 1).
  bool Require() { return ++count_ == 1; }
  // Counts a release; true when it is the last (1 to 0). At 0 it changes nothing and returns false.
  bool Release() {
    if (count_ == 0) return false;
    return --count_ == 0;
  }
  // Drops every outstanding request at once; true when there was any.
  bool Reset() {
    bool had = count_ > 0;
    count_ = 0;
    return had;
  }
  int Count() const { return count_; }
  bool IsOn() const { return count_ > 0; }

private:
  int count_ = 0;
};

} // namespace qb
