// A settings store that lives in memory only, for tests and as the stand-in before the real store is set up.
// Save succeeds and counts the saves.
#pragma once

#include "engine/store/SettingsStore.h"
#include "engine/store/SettingsValues.h"

namespace qb {

class MemorySettingsStore final : public SettingsStore {
public:
  int GetInt(std::string_view key, int defaultValue = 0) const override { return values_.Get(key, defaultValue); }
  void SetInt(std::string_view key, int value) override { values_.Set(key, value); }
  float GetFloat(std::string_view key, float defaultValue = 0) const override {
    return values_.Get(key, defaultValue);
  }
  void SetFloat(std::string_view key, float value) override { values_.Set(key, value); }
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override {
    return values_.Get(key, std::string(defaultValue));
  }
  void SetString(std::string_view key, std::string_view value) override { values_.Set(key, std::string(value)); }
  bool HasKey(std::string_view key) const override { return values_.Has(key); }
  void DeleteKey(std::string_view key) override { values_.Erase(key); }
  bool Save() override {
    ++saves;
    return true;
  }

  int saves = 0;

private:
  SettingsValues values_;
};

} // namespace qb
