// What an input field accepts: its content type, single or multiple lines, and a character limit counted in UTF-16
// code units (0 = no limit). Typed or pasted text passes through here before it reaches the field's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::ui {

enum class ContentType : std::uint8_t { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

struct InputRules {
  ContentType contentType = ContentType::Standard;
  bool multiLine = false;
  std::size_t characterLimit = 0;
};

// Inserts the accepted part of `typed` into `text` at byte offset `caret` (a code point boundary) and returns the
// caret after the insertion. Characters the rules refuse are skipped; insertion stops at the limit, never splitting
// a surrogate pair's worth of text.
std::size_t InsertFiltered(std::string& text, std::size_t caret, std::string_view typed, const InputRules& rules);

// Applies the rules to a whole text set by code: refused characters are dropped, the text is cut at the limit.
std::string FilterText(std::string_view text, const InputRules& rules);

} // namespace qb::ui
