// Loading the settings asset.
#include "shell/DrawGameSettings.h"

#include "shell/AssetFolder.h"

#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qb {
namespace {

// Finds the settings file, reads it whole under a size bound and parses its JSON into one record
// that Setting() keeps for later callers. Each failure in Load is logged and gives nullptr, which
// Setting() passes on, so callers must check for it.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

} // namespace

DrawGameSettings* DrawGameSettings::Setting() {
  // Read once: a missing or broken file is not read (and reported) again on every call.
  if (!instance && !loadTried) {
    loadTried = true;
    instance = Load(AssetPath());
  }
  return instance.get();
}

std::filesystem::path DrawGameSettings::AssetPath() {
  // A variable that is set but empty counts as unset and falls through to the asset folder.
  if (const char* file = std::getenv("QUIBBO_GAME_SETTINGS"); file && *file) return file;
  return AssetFolder() / "game_settings.json";
}

std::unique_ptr<DrawGameSettings> DrawGameSettings::Load(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    log::Error("settings asset {} cannot be read: {}", path.string(), ec.message());
    return nullptr;
  }
  if (size > kMaxFileBytes) {
    log::Error("settings asset {} is {} bytes, over the bound of {}", path.string(), size, kMaxFileBytes);
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer directly and leave its flags alone, so good() still
  // holds after a normal read; a file that failed to open has its fail bit set and ends here.
  if (!file.good() && !file.eof()) {
    log::Error("settings asset {} cannot be read", path.string());
    return nullptr;
  }
  auto settings = std::make_unique<DrawGameSettings>();
  std::string error;
  // On failure the half-filled record is dropped with its unique_ptr, so callers never see a
  // partial one.
  if (!json::FromText(text, *settings, error)) {
    log::Error("settings asset {} is not valid: {}", path.string(), error);
    return nullptr;
  }
  log::Info("settings loaded from {} ({} endpoints{})", path.string(), settings->devServer ? "development" : "store",
            settings->UseLocalServer() ? ", local room server" : "");
  return settings;
}

} // namespace qb
