/*
 * Searches for the asset folder on the first call and keeps the result in a function-local static,
 * so later changes to the environment or the working folder have no effect.
 */
#include "shell/AssetFolder.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace qb {

namespace {

std::filesystem::path Find() {
  // An empty variable counts as unset; a set one is taken without checking that the folder exists.
  if (const char* dir = std::getenv("QUIBBO_ASSETS_DIR"); dir && *dir) return std::filesystem::absolute(dir);
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    log::Error("the executable's folder is unknown ({}); assets are looked for under the working folder",
               ec.message());
    return std::filesystem::absolute("assets");
  }
  const std::filesystem::path beside = executable.parent_path() / "assets";
  // For /opt/q/bin/game the candidates are /opt/q/bin/assets, then /opt/q/share/quibbo/assets.
  const std::filesystem::path installed = executable.parent_path().parent_path() / "share" / "quibbo" / "assets";
  // With `ec` passed, a candidate that cannot be examined counts as absent instead of throwing.
  for (const auto& candidate : {beside, installed})
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  return beside;
}

} // namespace

const std::filesystem::path& AssetFolder() {
  static const std::filesystem::path folder = Find();
  return folder;
}

} // namespace qb
