// Safe parsing and compact writing of JSON text over nlohmann::ordered_json.
#include "platform/json/Json.h"

#include "engine/core/Utf8.h"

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

namespace detail {

void AppendString(std::string_view text, std::string& out) {
  // Valid UTF-8 is escaped here exactly as Dump escapes it; text with a bad sequence takes Dump itself, whose
  // replacement of the bad bytes by U+FFFD is the rule.
  const std::size_t start = out.size();
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    std::size_t plain = i; // a run of ASCII that needs no escape goes in one append
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain != i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      char32_t cp = 0;
      const std::size_t length = utf8::DecodeSequence(text, i, cp);
      if (length == 0) {
        out.resize(start);
        out += Dump(Json(std::string(text)));
        return;
      }
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (byte) {
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    default:
      constexpr char kHex[] = "0123456789abcdef"; // the other control characters; nothing else is left here
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    ++i;
  }
  out += '"';
}

void AppendDouble(double value, std::string& out) {
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

} // namespace detail

bool Unwrap(const Json& value, Json& out, std::string& error, const ParseLimits& limits) {
  if (value.is_string()) return Parse(value.get_ref<const std::string&>(), out, error, limits);
  out = value;
  return true;
}

} // namespace qb::json
