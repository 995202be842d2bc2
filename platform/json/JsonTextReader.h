// A pull reader over JSON text, for reading records straight from text without building a value tree: it checks
// the whole text as strictly as Parse does (syntax, UTF-8, escapes, nesting and size bounds) and never throws.
// JsonRecord.h drives it from a record's Fields().
#pragma once

#include "platform/json/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::json {

class JsonTextReader {
public:
  enum class Token { String, Number, Object, Array, True, False, Null, End, Invalid };

  JsonTextReader(std::string_view text, const ParseLimits& limits) : text_(text), limits_(limits) {}

  // The kind of the next value (after white space), without consuming it.
  Token Peek();
  static std::string_view TypeName(Token token);

  // Each Read consumes one value of its kind; false with Error() set on a syntax fault.
  bool ReadString(std::string& out);
  // An object key: a view into the text, or into `scratch` when the key holds escapes.
  bool ReadKey(std::string_view& key, std::string& scratch);
  // The raw text of a number, checked against the JSON grammar; `integral` when it has no fraction or exponent.
  bool ReadNumber(std::string_view& number, bool& integral);
  bool ReadLiteral(); // true, false or null, whichever comes
  bool SkipValue();

  // Containers: Begin consumes the opening bracket and says whether a first element follows (an empty container
  // is consumed whole); Next, after each element, consumes the comma (more) or the closing bracket (no more).
  // An object's element is its key (ReadKey, which also consumes the colon) and then its value.
  bool BeginObject(bool& more) { return Begin('{', '}', more); }
  bool BeginArray(bool& more) { return Begin('[', ']', more); }
  bool NextMember(bool& more) { return Next('}', more); }
  bool NextElement(bool& more) { return Next(']', more); }

  // Checks the size bound, then that only white space follows the top-level value; call Start first.
  bool Start();
  bool Finish();

  const std::string& Error() const { return error_; }
  bool Fail(std::string_view what);

private:
  void SkipSpace();
  bool Begin(char open, char close, bool& more);
  bool Next(char close, bool& more);

  std::string_view text_;
  ParseLimits limits_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

} // namespace qb::json
