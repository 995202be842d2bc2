// Locating the CJK font files.
#include "engine/platform/sdl/FontLocator.h"

#include "engine/core/Log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace qb {

namespace {

bool Readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

} // namespace

std::optional<std::string> FontLocator::FcMatch(const std::string& pattern) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::string program = "fc-match";
  std::string format = "--format=%{file}";
  std::string patternArg = pattern;
  char* argv[] = {program.data(), format.data(), patternArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
      if (output.size() > 4096) break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return std::nullopt;
  // fontconfig answers with its best substitute when the family is missing: accept only the collection itself.
  const std::string name = std::filesystem::path(output).filename().string();
  if (name.rfind("NotoSansCJK", 0) != 0 || !Readable(output)) return std::nullopt;
  return output;
}

std::optional<FontFiles> FontLocator::Locate() {
  FontFiles files;
  if (Readable(kRegularPath)) {
    files.regular = kRegularPath;
  } else if (auto found = FcMatch("Noto Sans CJK SC:style=Regular")) {
    files.regular = *found;
  } else {
    log::Error("font Noto Sans CJK SC not found (looked at {} and asked fc-match): install the Debian package "
               "fonts-noto-cjk",
               kRegularPath);
    return std::nullopt;
  }
  if (Readable(kBoldPath)) {
    files.bold = kBoldPath;
  } else if (auto found = FcMatch("Noto Sans CJK SC:style=Bold"); found && *found != files.regular) {
    files.bold = *found;
  } else {
    log::Warning("bold Noto Sans CJK SC not found; bold text uses the regular face");
    files.bold = files.regular;
  }
  return files;
}

} // namespace qb
