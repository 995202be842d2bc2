// Safe parsing and compact writing of JSON text over nlohmann::ordered_json.
#include "platform/json/Json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>

namespace qb::json {
namespace {

// Nesting depth is checked on the raw text before parsing, so a hostile input never builds a deep value.
bool CheckDepth(std::string_view text, int maxDepth, std::string& error) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > maxDepth) {
        error = fmt::format("nesting deeper than {} at byte {}", maxDepth, i);
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// nlohmann's messages end with the last characters read; those come from the input and may be secret.
std::string WithoutInput(std::string_view message) {
  const std::size_t cut = message.find("; last read");
  return std::string(message.substr(0, cut));
}

} // namespace

bool Parse(std::string_view text, Json& out, std::string& error, const ParseLimits& limits) {
  out = nullptr;
  if (text.size() > limits.maxBytes) {
    error = fmt::format("text of {} bytes is over the bound of {}", text.size(), limits.maxBytes);
    return false;
  }
  if (!CheckDepth(text, limits.maxDepth, error)) return false;
  try {
    out = Json::parse(text.begin(), text.end());
    return true;
  } catch (const std::exception& e) {
    out = nullptr;
    error = WithoutInput(e.what());
    return false;
  }
}

std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool Unwrap(const Json& value, Json& out, std::string& error, const ParseLimits& limits) {
  if (value.is_string()) return Parse(value.get_ref<const std::string&>(), out, error, limits);
  out = value;
  return true;
}

} // namespace qb::json
