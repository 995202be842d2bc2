// Content filtering and the UTF-16 character limit of input fields.
#include "engine/ui/InputFilter.h"

#include "engine/core/Utf8.h"

namespace qb::ui {

namespace {

// Decodes incoming UTF-8 one code point at a time and inserts at the caret what the content rules
// accept. The rules see the text as it grows, so "1-2.3.4" typed into an empty decimal field
// leaves "12.34". Filtering a whole text takes the same path, starting from an empty string.
bool IsDigit(char32_t cp) { return cp >= '0' && cp <= '9'; }

bool Accepts(char32_t cp, const std::string& text, std::size_t caret, const InputRules& rules) {
  if (cp == '\n') return rules.multiLine && rules.contentType == ContentType::Standard;
  if (cp < 0x20 || cp == 0x7F || cp == utf8::kReplacement) return false;
  switch (rules.contentType) {
  case ContentType::Standard:
    return true;
  case ContentType::Alphanumeric:
    return IsDigit(cp) || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  case ContentType::IntegerNumber:
    return IsDigit(cp) || (cp == '-' && caret == 0 && text.find('-') == std::string::npos);
  case ContentType::DecimalNumber:
    return IsDigit(cp) || (cp == '-' && caret == 0 && text.find('-') == std::string::npos) ||
           (cp == '.' && text.find('.') == std::string::npos);
  }
  return false;
}

} // namespace

std::size_t InsertFiltered(std::string& text, std::size_t caret, std::string_view typed, const InputRules& rules) {
  if (caret > text.size()) caret = text.size();
  std::size_t units = utf8::Utf16Length(text);
  std::string encoded;
  for (std::size_t pos = 0; pos < typed.size();) {
    char32_t cp = utf8::DecodeNext(typed, pos);
    if (cp == '\r') {
      // CR LF gives one line break: the CR is skipped and the LF handled next. A lone CR becomes
      // LF.
      if (pos < typed.size() && typed[pos] == '\n') continue;
      cp = '\n';
    }
    if (!Accepts(cp, text, caret, rules)) continue;
    const std::size_t width = cp > 0xFFFF ? 2 : 1;
    // With 9 of 10 units used, a code point above U+FFFF needs two and ends the insertion, even if
    // a narrower character follows.
    if (rules.characterLimit > 0 && units + width > rules.characterLimit) break;
    encoded.clear();
    utf8::Append(encoded, cp);
    text.insert(caret, encoded);
    caret += encoded.size();
    units += width;
  }
  return caret;
}

std::string FilterText(std::string_view text, const InputRules& rules) {
  std::string out;
  InsertFiltered(out, 0, text, rules);
  return out;
}

} // namespace qb::ui
