// The log file: every message appended, with its UTC time and level, to quibbo.log in the game's state folder.
// A file that grows past its size bound is moved aside to quibbo.log.1 (one generation kept) when the sink opens.
#pragma once

#include "engine/core/Log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace qb {

class FileLogSink : public LogSink {
public:
  static constexpr std::uintmax_t kRotateBytes = 4u << 20;

  // quibbo.log in the game's state folder (folders::Of): $XDG_STATE_HOME/quibbo, ~/.local/state/quibbo or the
  // profile folder.
  static std::filesystem::path DefaultPath();

  // Opens (creating folders) and registers itself; when the file cannot be opened it logs why and stays silent.
  explicit FileLogSink(const std::filesystem::path& path);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;

  void Write(LogLevel level, std::string_view message) override;
  bool IsOpen() const { return file_ != nullptr; }

private:
  std::FILE* file_ = nullptr;
};

} // namespace qb
