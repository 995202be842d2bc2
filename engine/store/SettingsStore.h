// The key-value settings store: ints, floats and strings under string keys, kept across runs. A key holds one
// value of one type; a Get of another type (or of a missing key) answers the given default. Changes are in
// memory until Save. The game reaches its store through SettingsStore::Current(). Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace qb {

class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0) const = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // Persists every change; answers false (and logs) when that failed, leaving what was stored before.
  virtual bool Save() = 0;

  // The store the game uses. Until SetCurrent is called it is an in-memory store (and that is logged once).
  static SettingsStore& Current();
  // Not owned; nullptr goes back to the in-memory store.
  static void SetCurrent(SettingsStore* store);
};

} // namespace qb
