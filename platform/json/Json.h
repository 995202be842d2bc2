// The JSON value type every layer shares and the safe entry points for reading and writing JSON text.
// Light on purpose: only the forward declarations of nlohmann/json; include JsonRecord.h where values are built.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::json {

// Objects keep their members in the order they were read or inserted: the order carries meaning on our wires
// (player seats, drawings by player, the room list). Integers are kept exactly as int64 or uint64.
using Json = nlohmann::ordered_json;

// Bounds applied before and while parsing outside input.
struct ParseLimits {
  std::size_t maxBytes = 8u << 20; // larger texts are refused without being read
  int maxDepth = 64;               // objects and arrays nested deeper than this are refused
};

// Parses `text` into `out`. Never throws. On failure `out` is null and `error` says what failed and where (byte
// offset); the error never quotes the input, which may hold tokens. Text that is not valid UTF-8 is refused whole.
bool Parse(std::string_view text, Json& out, std::string& error, const ParseLimits& limits = {});

// Compact text, members in stored order, non-ASCII written as is (not \u-escaped), null as `null`. Bytes in
// strings that are not valid UTF-8 are written as U+FFFD, so the output is always valid UTF-8.
std::string Dump(const Json& value);

namespace detail {
// The text Dump writes for a string value, quoted and escaped, appended to `out`.
void AppendString(std::string_view text, std::string& out);
// The text Dump writes for a finite double (the shortest digits that read back as it), appended to `out`.
void AppendDouble(double value, std::string& out);
} // namespace detail

// A value that may come either as JSON or as a string holding JSON text (cloud results do both): a string is
// parsed, anything else is copied. Never throws; on failure `out` is null and `error` says why.
bool Unwrap(const Json& value, Json& out, std::string& error, const ParseLimits& limits = {});

} // namespace qb::json
