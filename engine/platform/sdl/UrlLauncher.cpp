// Launching xdg-open for URLs.
#include "engine/platform/sdl/UrlLauncher.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

// Hands a URL to a separate xdg-open process and returns without waiting for it to finish. Open
// first collects earlier openers, checks the URL, spawns the child and keeps its pid in children_.
// Reap polls those pids, so exited children do not stay behind as zombies.
extern char** environ;

namespace qb {

UrlLauncher::~UrlLauncher() { Reap(); }

bool UrlLauncher::Open(std::string_view url) {
  Reap();
  const bool unsafe = url.empty() || url.front() == '-' ||
                      std::any_of(url.begin(), url.end(), [](char c) {
                        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up
                        // negative, and they would count as control characters.
                        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
                      });
  if (unsafe) {
    log::Warning("refused to open a malformed URL");
    return false;
  }
  std::string program = "xdg-open";
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so a Ctrl-C in the game's terminal does not reach the browser.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int result = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    // posix_spawnp returns the error number itself, so errno is not consulted.
    log::Warning("cannot start xdg-open (error {})", result);
    return false;
  }
  children_.push_back(pid);
  return true;
}

void UrlLauncher::Reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    // With WNOHANG a result of 0 means the child still runs and its pid stays; its pid or -1 drops
    // the entry.
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

} // namespace qb
