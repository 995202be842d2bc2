// The pull reader's lexer: strings with their escapes and UTF-8 checked, numbers, literals and skipping.
#include "platform/json/JsonTextReader.h"

#include "engine/core/Utf8.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace qb::json {
namespace {

// The position of the first byte from `pos` on that is a quote, a backslash, a control character or not ASCII,
// or `size`. Eight bytes at a time: the lowest flagged byte of each word is exact (the borrows of the zero-byte
// test only run upward).
inline std::size_t ScanPlain(const char* data, std::size_t pos, std::size_t size) {
  // Each term sets a byte's high bit when that byte matches. A quote XORed with 0x22 becomes 0,
  // and subtracting 1 gives 0xFF, whose high bit `& ~quote` keeps. Subtracting 0x20 borrows the
  // same way for control characters, and a non-ASCII byte already has the bit set.
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  while (pos + 8 <= size) {
    std::uint64_t word;
    // memcpy allows a load from any offset, aligned or not.
    std::memcpy(&word, data + pos, 8);
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    const std::uint64_t flagged =
        (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word) | word) &
        highs;
    // The lowest set bit belongs to the earliest byte only where the first byte in memory is the
    // low byte of the word (little-endian). A match in the third byte sets bit 23, and 23 / 8 = 2.
    if (flagged != 0) return pos + static_cast<std::size_t>(std::countr_zero(flagged) / 8);
    pos += 8;
  }
  // The last one to seven bytes go one at a time, since a whole word would read past the text.
  while (pos < size) {
    const unsigned char c = static_cast<unsigned char>(data[pos]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return pos;
    ++pos;
  }
  return size;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

// The first message stays, so a caller that fails again while unwinding doesn't replace the
// position where reading stopped. It returns false so that callers can write `return Fail(...)`.
bool JsonTextReader::Fail(std::string_view what) {
  if (error_.empty()) error_ = fmt::format("parse error at byte {}: {}", pos_, what);
  return false;
}

bool JsonTextReader::Start() {
  if (text_.size() > limits_.maxBytes) {
    error_ = fmt::format("text of {} bytes is over the bound of {}", text_.size(), limits_.maxBytes);
    return false;
  }
  return true;
}

void JsonTextReader::SkipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++pos_;
  }
}

// Judges by the first byte alone: `tru` is reported as True and a lone `-` as Number. The spelling
// is checked when ReadLiteral or ReadNumber consumes the value.
JsonTextReader::Token JsonTextReader::Peek() {
  SkipSpace();
  if (pos_ >= text_.size()) return Token::End;
  switch (text_[pos_]) {
  case '"': return Token::String;
  case '{': return Token::Object;
  case '[': return Token::Array;
  case 't': return Token::True;
  case 'f': return Token::False;
  case 'n': return Token::Null;
  case '-':
  case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
    return Token::Number;
  default: return Token::Invalid;
  }
}

std::string_view JsonTextReader::TypeName(Token token) {
  switch (token) {
  case Token::String: return "string";
  case Token::Number: return "number";
  case Token::Object: return "object";
  case Token::Array: return "array";
  case Token::True:
  case Token::False: return "boolean";
  case Token::Null: return "null";
  default: return "nothing";
  }
}

bool JsonTextReader::ReadString(std::string& out) {
  out.clear();
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a string");
  ++pos_;
  const char* data = text_.data();
  const std::size_t size = text_.size();
  // For `ab\ncd"`, `ab` is copied when the backslash is met, the newline is pushed, `run` moves to
  // `c`, and `cd` is copied at the closing quote.
  std::size_t run = pos_; // start of the plain bytes not yet copied
  for (;;) {
    pos_ = ScanPlain(data, pos_, size);
    if (pos_ >= size) return Fail("unterminated string");
    const unsigned char c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      out.append(data + run, pos_ - run);
      ++pos_;
      return true;
    }
    if (c < 0x20) return Fail("control character in a string");
    if (c >= 0x80) {
      char32_t cp = 0;
      const std::size_t length = utf8::DecodeSequence(text_, pos_, cp);
      if (length == 0) return Fail("invalid UTF-8 in a string");
      // `run` stays where it is, so the checked sequence is copied later together with the plain
      // bytes around it.
      pos_ += length;
      continue;
    }
    // An escape.
    out.append(data + run, pos_ - run);
    if (pos_ + 1 >= size) return Fail("unterminated string");
    const char e = data[pos_ + 1];
    pos_ += 2;
    switch (e) {
    case '"': out.push_back('"'); break;
    case '\\': out.push_back('\\'); break;
    case '/': out.push_back('/'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    case 'u': {
      const auto hex4 = [&](std::uint32_t& value) {
        // Checked before any digit is read, so a cut-off escape at the end of the text can't index
        // past it.
        if (pos_ + 4 > size) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = HexDigit(data[pos_ + static_cast<std::size_t>(i)]);
          if (d < 0) return false;
          value = value * 16 + static_cast<std::uint32_t>(d);
        }
        pos_ += 4;
        return true;
      };
      std::uint32_t cp = 0;
      if (!hex4(cp)) return Fail("invalid \\u escape");
      if (utf8::IsLowSurrogate(cp)) return Fail("lone low surrogate");
      if (utf8::IsHighSurrogate(cp)) {
        std::uint32_t low = 0;
        if (pos_ + 2 > size || data[pos_] != '\\' || data[pos_ + 1] != 'u') return Fail("lone high surrogate");
        pos_ += 2;
        if (!hex4(low) || !utf8::IsLowSurrogate(low)) return Fail("lone high surrogate");
        cp = utf8::CombineSurrogates(cp, low);
      }
      utf8::Append(out, cp);
      break;
    }
    default: return Fail("invalid escape");
    }
    run = pos_;
  }
}

bool JsonTextReader::ReadKey(std::string_view& key, std::string& scratch) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a member name");
  // Most keys are plain ASCII without escapes: take them as a view.
  const std::size_t end = ScanPlain(text_.data(), pos_ + 1, text_.size());
  // If the scan stopped at anything but the closing quote (an escape, a non-ASCII byte, a control
  // character or the end), `pos_` is still on the opening quote, so ReadString rereads the key
  // from its start and reports any fault.
  if (end < text_.size() && text_[end] == '"') {
    key = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
  } else {
    if (!ReadString(scratch)) return false;
    // This view lasts only until `scratch` changes; ReadRecordText looks the key up before it
    // reads the next one into the same buffer.
    key = scratch;
  }
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'");
  ++pos_;
  return true;
}

bool JsonTextReader::ReadNumber(std::string_view& number, bool& integral) {
  SkipSpace();
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  const auto digit = [&] { return pos_ < size && text_[pos_] >= '0' && text_[pos_] <= '9'; };
  if (pos_ < size && text_[pos_] == '-') ++pos_;
  if (!digit()) return Fail("invalid number");
  // A leading zero stands alone, as JSON requires: in `[012]` the number is `0`, and NextElement
  // then fails on the `1`.
  if (text_[pos_] == '0') ++pos_;
  else while (digit()) ++pos_;
  // This goes by spelling, not value: `1e2` is not integral here, yet ReadIntegerText accepts it
  // as 100 by way of a double.
  integral = true;
  if (pos_ < size && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (!digit()) return Fail("invalid number");
    while (digit()) ++pos_;
  }
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit()) return Fail("invalid number");
    while (digit()) ++pos_;
  }
  number = text_.substr(start, pos_ - start);
  return true;
}

// The three literals differ in their first letter, so the one consumed is the one Peek announced.
// Trailing letters, as in `nullx`, are left for Next or Finish to refuse.
bool JsonTextReader::ReadLiteral() {
  SkipSpace();
  const std::string_view rest = text_.substr(pos_);
  for (const std::string_view literal : {"true", "false", "null"}) {
    if (rest.substr(0, literal.size()) == literal) {
      pos_ += literal.size();
      return true;
    }
  }
  return Fail("invalid literal");
}

bool JsonTextReader::Begin(char open, char close, bool& more) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != open) return Fail(open == '{' ? "expected '{'" : "expected '['");
  // With a limit of 2, `[[1]]` is read and a third bracket inside it fails. Each bracket counted
  // here is uncounted by its closing one, below or in Next, so siblings don't add up.
  if (++depth_ > limits_.maxDepth) {
    error_ = fmt::format("nesting deeper than {} at byte {}", limits_.maxDepth, pos_);
    return false;
  }
  ++pos_;
  SkipSpace();
  // `more` is also true when the text ends here; the read of the first element then reports it.
  more = !(pos_ < text_.size() && text_[pos_] == close);
  if (!more) {
    ++pos_;
    --depth_;
  }
  return true;
}

bool JsonTextReader::Next(char close, bool& more) {
  SkipSpace();
  if (pos_ < text_.size() && text_[pos_] == ',') {
    ++pos_;
    // A comma promises another element, so `[1,]` fails when the next value is read and finds `]`.
    more = true;
    return true;
  }
  if (pos_ < text_.size() && text_[pos_] == close) {
    ++pos_;
    --depth_;
    more = false;
    return true;
  }
  return Fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
}

// Skipped values go through the same checks as read ones, so a malformed value under an unknown
// key still fails the record. The recursion goes no deeper than the nesting limit in Begin.
bool JsonTextReader::SkipValue() {
  std::string scratch;
  std::string_view view;
  bool more = false;
  bool integral = false;
  switch (Peek()) {
  case Token::String: return ReadString(scratch);
  case Token::Number: return ReadNumber(view, integral);
  case Token::True:
  case Token::False:
  case Token::Null: return ReadLiteral();
  case Token::Object:
    if (!BeginObject(more)) return false;
    while (more)
      if (!ReadKey(view, scratch) || !SkipValue() || !NextMember(more)) return false;
    return true;
  case Token::Array:
    if (!BeginArray(more)) return false;
    while (more)
      if (!SkipValue() || !NextElement(more)) return false;
    return true;
  case Token::End: return Fail("unexpected end of text");
  default: return Fail("invalid value");
  }
}

bool JsonTextReader::Finish() {
  SkipSpace();
  if (pos_ != text_.size()) return Fail("text after the value");
  return true;
}

} // namespace qb::json
