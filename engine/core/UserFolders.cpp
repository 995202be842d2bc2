// The XDG base folders, the home folder and the profile override.
#include "engine/core/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qb::folders {

namespace {

// Resolves where a program keeps its per-user files. Of answers the profile folder when one is set
// and otherwise appends the program name to Base, which takes an absolute environment variable or
// a default under Home. The choice lives in one function-local static, so SetProfile affects later
// Of calls, while Base ignores it.
std::optional<std::filesystem::path>& ProfileFolder() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

std::filesystem::path Home() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  // No usable $HOME (a service, say): the account's entry.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A zero return alone does not mean an entry was found: an unknown user also gives 0, with
  // `found` left null. `pw_dir` points into `buffer`, so it is copied into a path before the
  // buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir == '/')
    return found->pw_dir;
  return std::filesystem::temp_directory_path();
}

} // namespace

std::filesystem::path Base(Kind kind) {
  const char* variable = kind == Kind::Config ? "XDG_CONFIG_HOME" : kind == Kind::Data ? "XDG_DATA_HOME" : "XDG_STATE_HOME";
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  switch (kind) {
  case Kind::Config: return Home() / ".config";
  case Kind::Data: return Home() / ".local" / "share";
  case Kind::State: break;
  }
  return Home() / ".local" / "state";
}

std::filesystem::path Of(Kind kind, std::string_view app) {
  if (const auto& profile = ProfileFolder()) return *profile;
  return Base(kind) / app;
}

void SetProfile(const std::filesystem::path& folder) {
  if (folder.empty()) {
    ProfileFolder().reset();
    return;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  // If the working folder cannot be read, the path is kept as given. Normalizing is purely
  // textual: "/a/../b" becomes "/b" without consulting the disk.
  ProfileFolder() = (ec ? folder : absolute).lexically_normal();
}

const std::optional<std::filesystem::path>& Profile() { return ProfileFolder(); }

} // namespace qb::folders
