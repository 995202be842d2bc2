// A cloud function's JSON result read key by key, as the online layer reads every result: a value is taken as text
// (a string's own text, a number's decimal text, an object's or array's JSON text), or as JSON (an object or array,
// or a string holding JSON text). Strings with lone UTF-16 surrogates in \u escapes are read too: the generic JSON
// reader sees them as U+FFFD, and Utf16Text gives their exact UTF-16 code units from the original text.
#pragma once

#include "platform/json/JsonRecord.h"

#include <string>
#include <string_view>

namespace qb {

class CloudReply {
public:
  // False when the text is empty or not a JSON object; `error` says why without quoting the text.
  bool Parse(std::string text, std::string& error);

  bool Has(std::string_view key) const;
  // The value as text; false when the key is missing. JSON null reads as empty text.
  bool Text(std::string_view key, std::string& out) const;
  // The value as JSON: an object or array as it is, a string parsed as JSON text. False when missing or unreadable.
  bool Value(std::string_view key, json::Json& out, std::string& error) const;
  // A string value as UTF-16 code units, lone surrogates kept; any other value as its text. False when missing.
  bool Utf16Text(std::string_view key, std::u16string& out) const;

  const json::Json& Root() const { return root_; }

private:
  std::string raw_;
  json::Json root_;
};

} // namespace qb
