// Typed, bounded reads of a cloud function's argument and the reply shapes.
#include "devserver/cloud/FunctionArguments.h"

#include "engine/core/Utf8.h"
#include "platform/json/JsonRecord.h"

#include <charconv>

namespace qb::devserver {

namespace {
// Parses a function's argument text into one JSON object and hands out its members with type and
// range checked. The first failure is kept as the error text, and every later read then returns an
// empty or zero value without looking at the object. A caller can therefore read all its members
// in a row and test Ok() once, before it uses any of the values. Granted and Refused build the
// JSON text of the two possible replies.
constexpr char kBadArgument[] = "参数错误";
} // namespace

FunctionArguments::FunctionArguments(const std::string& text) {
  if (text.empty()) {
    root_ = json::Json::object();
    return;
  }
  std::string error;
  if (!json::Parse(text, root_, error) || !root_.is_object()) Fail(kBadArgument);
}

void FunctionArguments::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

const json::Json* FunctionArguments::Member(const char* key) {
  if (!Ok()) return nullptr;
  const auto it = root_.find(key);
  if (it == root_.end()) {
    Fail(std::string(kBadArgument) + ": 缺少 " + key);
    return nullptr;
  }
  return &*it;
}

std::string FunctionArguments::String(const char* key, std::size_t maxChars) {
  const json::Json* v = Member(key);
  if (!v) return {};
  if (!v->is_string() || utf8::Utf16Length(v->get_ref<const std::string&>()) > maxChars) {
    Fail(std::string(kBadArgument) + ": " + key);
    return {};
  }
  return v->get<std::string>();
}

std::int64_t FunctionArguments::DecimalString(const char* key, std::int64_t min, std::int64_t max) {
  // 20 characters are enough for the longest int64, "-9223372036854775808".
  const std::string text = String(key, 20);
  if (!Ok()) return 0;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" yields 12 and only the test
  // of `end` rejects it.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    Fail(std::string(kBadArgument) + ": " + key);
    return 0;
  }
  return value;
}

std::int64_t FunctionArguments::Integer(const char* key, std::int64_t min, std::int64_t max) {
  const json::Json* v = Member(key);
  if (!v) return 0;
  // Large unsigned values are compared as unsigned first: read as int64, 18446744073709551615
  // would become -1 and could pass a range such as [-1, 10].
  if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) ||
      v->get<std::int64_t>() < min || v->get<std::int64_t>() > max) {
    Fail(std::string(kBadArgument) + ": " + key);
    return 0;
  }
  return v->get<std::int64_t>();
}

std::uint64_t FunctionArguments::UInt64(const char* key) {
  const json::Json* v = Member(key);
  if (!v) return 0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  Fail(std::string(kBadArgument) + ": " + key);
  return 0;
}

std::string Granted(const json::Json& body) {
  json::Json reply = json::Json::object();
  reply["suc"] = true;
  // The members of `body` are written after "suc", so a member of that name in `body` replaces the
  // true.
  for (auto it = body.begin(); it != body.end(); ++it) reply[it.key()] = it.value();
  return json::Dump(reply);
}

std::string Refused(std::string_view message, const char* messageKey) {
  json::Json reply = json::Json::object();
  reply["suc"] = false;
  reply[messageKey] = std::string(message);
  return json::Dump(reply);
}

} // namespace qb::devserver
