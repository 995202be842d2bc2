// Appends log lines to the log file; rotation happens once, at open, so a running game never loses its file.
#include "engine/core/FileLogSink.h"

#include "engine/core/UserFolders.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace qb {

// Opens the file and registers with the log, writes each message as one UTC-stamped line, and
// unregisters before closing. A null file_ marks a sink that was never registered, so the
// destructor skips both steps.
std::filesystem::path FileLogSink::DefaultPath() { return folders::Of(folders::Kind::State, "quibbo") / "quibbo.log"; }

FileLogSink::FileLogSink(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // For a missing file, file_size returns the largest uintmax_t, which passes the size test; the
  // error check then prevents the rename.
  if (std::filesystem::file_size(path, error) > kRotateBytes && !error) {
    std::filesystem::path aside = path;
    aside += ".1";
    // Replaces any earlier .1 file; on failure, lines keep going to the existing log.
    std::filesystem::rename(path, aside, error);
  }
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    log::Warning("log file {} cannot be opened; logging to stderr only", path.string());
    return;
  }
  log::AddSink(this);
}

FileLogSink::~FileLogSink() {
  if (!file_) return;
  log::RemoveSink(this);
  std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::string_view message) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  const std::string_view name = ToString(level);
  // The views need not be null-terminated, so their sizes bound the reads; 7 ms prints as .007.
  std::fprintf(file_, "%s.%03dZ [%.*s] %.*s\n", stamp, static_cast<int>(millis), static_cast<int>(name.size()),
               name.data(), static_cast<int>(message.size()), message.data());
  std::fflush(file_);
}

} // namespace qb
