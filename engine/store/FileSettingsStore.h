// The settings store of the game: the values live in memory and Save writes them, atomically, as JSON to a file
// (by default settings.json in the game's config folder, folders::Of). A file that cannot be read or
// parsed is renamed aside (settings.json.broken-<UTC time>) and reported in the log; the store then starts empty
// and never writes over it. Changes not yet saved are saved when the store is destroyed.
//
// File: {"version": 1, "values": {"<key>": {"int": 3} | {"float": 0.5} | {"string": "..."}, ...}}
#pragma once

#include "engine/core/AtomicFile.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/SettingsValues.h"

#include <filesystem>

namespace qb {

class FileSettingsStore final : public SettingsStore {
public:
  // Loads `path` when it exists (see above for a broken file).
  explicit FileSettingsStore(std::filesystem::path path, AtomicWriteFault fault = {});
  ~FileSettingsStore() override;

  // settings.json in the game's config folder: $XDG_CONFIG_HOME/quibbo, ~/.config/quibbo or the profile folder.
  static std::filesystem::path DefaultPath();

  int GetInt(std::string_view key, int defaultValue = 0) const override;
  void SetInt(std::string_view key, int value) override;
  float GetFloat(std::string_view key, float defaultValue = 0) const override;
  void SetFloat(std::string_view key, float value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  bool Save() override;

  const std::filesystem::path& path() const { return path_; }
  // Where a broken file was moved at load; empty when none was.
  const std::filesystem::path& setAside() const { return setAside_; }

private:
  void Load();

  std::filesystem::path path_;
  std::filesystem::path setAside_;
  AtomicWriteFault fault_;
  SettingsValues values_;
  bool dirty_ = false;
  bool saveRefused_ = false; // an unreadable file is still in the way
};

} // namespace qb
