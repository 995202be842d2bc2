// Opens a URL with the desktop's opener (xdg-open), started directly with an argument vector, never through a
// shell, so nothing in the URL can become a command. Finished openers are reaped on later calls.
#pragma once

#include <string_view>
#include <vector>

#include <sys/types.h>

namespace qb {

class UrlLauncher {
public:
  ~UrlLauncher();
  // Refuses (logged) URLs that are empty, start with '-' (they would read as an option) or hold control characters
  // or spaces. Returns whether the opener was started.
  bool Open(std::string_view url);
  // Collects openers that have exited.
  void Reap();

private:
  std::vector<pid_t> children_;
};

} // namespace qb
