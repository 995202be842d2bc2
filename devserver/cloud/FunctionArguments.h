// Reading a cloud function's argument object member by member, each with its type and bound, and writing the
// functions' replies. A bad argument is never an error of the call: the function answers "suc" false with the
// message of the first failure, so nothing is half done.
#pragma once

#include "platform/json/JsonRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::devserver {

class FunctionArguments {
public:
  // The argument's JSON text; an empty text (no argument sent) reads as an empty object.
  explicit FunctionArguments(const std::string& text);

  bool Ok() const { return error_.empty(); }
  // The first failure, as the text to answer.
  const std::string& Error() const { return error_; }

  // A string member of at most `maxChars` characters (UTF-16 units); missing, of another type or longer fails.
  std::string String(const char* key, std::size_t maxChars);
  // A string member holding a decimal integer in [min, max].
  std::int64_t DecimalString(const char* key, std::int64_t min, std::int64_t max);
  // A number member holding an integer in [min, max] (int64 range) or, for UInt64, any unsigned 64-bit value.
  std::int64_t Integer(const char* key, std::int64_t min, std::int64_t max);
  std::uint64_t UInt64(const char* key);

private:
  const json::Json* Member(const char* key);
  void Fail(std::string message);

  json::Json root_;
  std::string error_;
};

// {"suc":true, ...body's members}.
std::string Granted(const json::Json& body);
// {"suc":false,"<messageKey>":message}.
std::string Refused(std::string_view message, const char* messageKey = "msg");

} // namespace qb::devserver
