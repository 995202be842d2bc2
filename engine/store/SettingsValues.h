// The typed values of a settings store, in key order; shared by the in-memory and the file store.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace qb {

// Maps each key to one variant, so a key can be read only as the type last set: after Set of the
// int 3, a float Get returns its default, not 3.0.
class SettingsValues {
public:
  using Value = std::variant<int, float, std::string>;

  template <class T> T Get(std::string_view key, T defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return defaultValue;
  }
  void Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    // The key string is built only for a new key; an existing entry is overwritten and may change
    // type.
    if (it == values_.end())
      values_.emplace(std::string(key), std::move(value));
    else
      it->second = std::move(value);
  }
  bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }
  bool Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
  }
  const std::map<std::string, Value, std::less<>>& all() const { return values_; }

private:
  // std::less<> lets find take a string_view without making a std::string.
  std::map<std::string, Value, std::less<>> values_;
};

} // namespace qb
