// Reading cloud results: a pass that neutralises lone surrogate escapes for the JSON reader, and a small scanner
// that finds a top-level string in the original text and decodes it to UTF-16 code units.
#include "online/CloudReply.h"

#include "engine/core/Utf8.h"

#include <optional>

namespace qb {

namespace {

std::optional<std::uint16_t> Hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint16_t v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = static_cast<std::uint16_t>(v * 16 + d);
  }
  return v;
}

// Same length out as in: every \uXXXX that is a lone surrogate becomes \uFFFD, so the JSON reader accepts the text.
std::string NeutraliseLoneSurrogates(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '\\') continue;
    if (out[i + 1] != 'u') {
      ++i; // skip the escaped character (an escaped backslash among them)
      continue;
    }
    const auto unit = Hex4(out, i + 2);
    if (!unit) continue;
    if (utf8::IsHighSurrogate(*unit)) {
      const bool paired = i + 11 < out.size() && out[i + 6] == '\\' && out[i + 7] == 'u' &&
                          Hex4(out, i + 8) && utf8::IsLowSurrogate(*Hex4(out, i + 8));
      if (paired) {
        i += 11;
        continue;
      }
    }
    if (utf8::IsHighSurrogate(*unit) || utf8::IsLowSurrogate(*unit)) out.replace(i + 2, 4, "FFFD");
    i += 5;
  }
  return out;
}

// A scanner over JSON text already known to be valid (the JSON reader accepted it).
class Scanner {
public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Peek(char c) {
    SkipSpace();
    return at_ < text_.size() && text_[at_] == c;
  }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++at_;
    return true;
  }

  // Decodes the string at the cursor into UTF-16 code units, escapes copied unit for unit.
  bool String(std::u16string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (at_ + 1 >= text_.size()) return false;
        const char e = text_[at_ + 1];
        at_ += 2;
        switch (e) {
        case '"': out.push_back(u'"'); break;
        case '\\': out.push_back(u'\\'); break;
        case '/': out.push_back(u'/'); break;
        case 'b': out.push_back(u'\b'); break;
        case 'f': out.push_back(u'\f'); break;
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case 'u': {
          const auto unit = Hex4(text_, at_);
          if (!unit) return false;
          out.push_back(static_cast<char16_t>(*unit));
          at_ += 4;
          break;
        }
        default: return false;
        }
        continue;
      }
      // One UTF-8 sequence (valid: the reader checked the text).
      char32_t cp = static_cast<unsigned char>(c);
      const std::size_t length = cp < 0x80 ? 1 : utf8::DecodeSequence(text_, at_, cp);
      if (length == 0) return false;
      at_ += length;
      utf8::AppendUtf16(out, cp);
    }
    return false;
  }

  // Skips one value of any kind.
  bool SkipValue() {
    SkipSpace();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '"') {
      std::u16string ignored;
      return String(ignored);
    }
    if (c == '{' || c == '[') {
      int depth = 0;
      while (at_ < text_.size()) {
        const char d = text_[at_];
        if (d == '"') {
          std::u16string ignored;
          if (!String(ignored)) return false;
          continue;
        }
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') --depth;
        ++at_;
        if (depth == 0) return true;
      }
      return false;
    }
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']') ++at_;
    return true;
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The last top-level member named `key` whose value is a string, decoded to UTF-16 (the JSON reader also keeps the
// last of repeated keys).
bool FindTopLevelString(std::string_view text, std::string_view key, std::u16string& out) {
  std::u16string wanted;
  if (!utf8::ToUtf16(key, wanted)) return false;
  Scanner scanner(text);
  if (!scanner.Take('{')) return false;
  bool found = false;
  std::u16string name;
  std::u16string value;
  if (scanner.Take('}')) return false;
  do {
    if (!scanner.String(name) || !scanner.Take(':')) return false;
    if (name == wanted && scanner.Peek('"')) {
      if (!scanner.String(value)) return false;
      out = value;
      found = true;
    } else if (!scanner.SkipValue()) {
      return false;
    }
  } while (scanner.Take(','));
  return found;
}

} // namespace

bool CloudReply::Parse(std::string text, std::string& error) {
  raw_ = std::move(text);
  root_ = nullptr;
  if (raw_.empty()) {
    error = "empty result";
    return false;
  }
  if (!json::Parse(NeutraliseLoneSurrogates(raw_), root_, error)) return false;
  if (!root_.is_object()) {
    error = std::string("result is ") + root_.type_name() + ", not an object";
    root_ = nullptr;
    return false;
  }
  return true;
}

bool CloudReply::Has(std::string_view key) const { return root_.is_object() && root_.contains(std::string(key)); }

bool CloudReply::Text(std::string_view key, std::string& out) const {
  if (!Has(key)) return false;
  const json::Json& v = root_.find(std::string(key)).value();
  if (v.is_string()) out = v.get<std::string>();
  else if (v.is_null()) out.clear();
  else out = json::Dump(v);
  return true;
}

bool CloudReply::Value(std::string_view key, json::Json& out, std::string& error) const {
  if (!Has(key)) {
    error = "missing";
    return false;
  }
  return json::Unwrap(root_.find(std::string(key)).value(), out, error);
}

bool CloudReply::Utf16Text(std::string_view key, std::u16string& out) const {
  if (!Has(key)) return false;
  const json::Json& v = root_.find(std::string(key)).value();
  if (v.is_string() && FindTopLevelString(raw_, key, out)) return true;
  std::string text;
  Text(key, text);
  out.clear();
  return utf8::ToUtf16(text, out);
}

} // namespace qb
