// Typed reads of one member of a client message. A missing or null member keeps the default; a member of the
// wrong type or over its bound refuses the message (false).
#pragma once

#include "platform/json/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace qb::devserver::fields {

inline constexpr std::size_t kMaxTextField = 4096; // profiles, room settings, tokens
inline constexpr std::size_t kMaxChat = 1024;
inline constexpr std::size_t kMaxName = 128;       // ids and names

inline bool String(const json::Json& j, const char* key, std::string& out, std::size_t bound) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string() || it->get_ref<const std::string&>().size() > bound) return false;
  out = it->get<std::string>();
  return true;
}

inline bool UInt64(const json::Json& j, const char* key, std::uint64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) {
    out = it->get<std::uint64_t>();
    return true;
  }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(it->get<std::int64_t>());
    return true;
  }
  return false;
}

inline bool Int32(const json::Json& j, const char* key, std::int32_t& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // An unsigned number above INT64_MAX would wrap to a negative int64 and pass the range check.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) return false;
  const std::int64_t v = it->get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

inline bool Bool(const json::Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

inline bool Number(const json::Json& j, const char* key, double& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return true;
}

} // namespace qb::devserver::fields
