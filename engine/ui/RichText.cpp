// Parses rich-text tags into spans.
#include "engine/ui/RichText.h"

#include <charconv>

namespace qb::ui {

namespace {

// Gives -1 for a character that is not a hex digit, which ParseHexColor takes as the sign to
// reject the whole colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A non-negative number such as "40" or "12.5".
bool ParseNumber(std::string_view text, float& value) {
  if (text.empty() || text.size() > 16) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Requiring ptr == end refuses trailing text, so "12px" fails. The range test also drops the
  // "inf" and "nan" that from_chars can read, since a comparison with NaN is false.
  return ec == std::errc() && ptr == end && value >= 0 && value < 10000;
}

} // namespace

bool RichText::ParseHexColor(std::string_view text, std::uint32_t& rgba) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits, so the first digit ends up highest.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // The six-digit form leaves the low byte free for an opaque alpha: "#FF8000" reads as 0x00FF8000
  // and becomes 0xFF8000FF.
  rgba = text.size() == 7 ? (value << 8) | 0xFF : value;
  return true;
}

std::string_view RichText::LinkId(std::string_view source, std::size_t link) const {
  if (link >= links_.size()) return {};
  const RichTextLink& l = links_[link];
  // Links hold byte offsets, not text, so the source must be the string that was parsed; a shorter
  // one yields an empty id rather than an out-of-range read.
  if (l.idEnd > source.size()) return {};
  return source.substr(l.idBegin, l.idEnd - l.idBegin);
}

void RichText::PushText(std::uint32_t begin, std::uint32_t end) {
  if (begin == end) return;
  RichTextSpan span;
  span.begin = begin;
  span.end = end;
  // Size, colour and link each have their own stack and the innermost open tag wins. Tags of
  // different kinds may therefore close in any order, as in <color=...><size=...></color></size>.
  span.size = sizes_.empty() ? 0 : sizes_.back();
  span.hasColor = !colors_.empty();
  span.color = colors_.empty() ? 0 : colors_.back();
  span.link = linkStack_.empty() ? -1 : linkStack_.back();
  spans_.push_back(span);
}

// Expects pos on the '<'. On success it moves pos past the '>'; on failure it leaves pos and all
// the stacks as they were, so Parse can show the characters as text.
bool RichText::TryTag(std::string_view source, std::size_t& pos) {
  // The first '>' may belong to a later tag. In "1 < 2 <br>" the first try sees " 2 <br" and
  // fails, and Parse goes on to find the real <br>.
  const std::size_t close = source.find('>', pos);
  if (close == std::string_view::npos) return false;
  const std::string_view tag = source.substr(pos + 1, close - pos - 1);
  const auto begin = static_cast<std::uint32_t>(pos + 1);

  if (tag == "br") {
    RichTextSpan span;
    span.kind = RichTextSpan::Kind::LineBreak;
    spans_.push_back(span);
  } else if (tag == "/color") {
    // A closing tag with nothing open is not consumed, so it shows as typed.
    if (colors_.empty()) return false;
    colors_.pop_back();
  } else if (tag == "/size") {
    if (sizes_.empty()) return false;
    sizes_.pop_back();
  } else if (tag == "/link") {
    if (linkStack_.empty()) return false;
    linkStack_.pop_back();
  } else if (StartsWith(tag, "color=")) {
    std::uint32_t rgba = 0;
    if (!ParseHexColor(tag.substr(6), rgba)) return false;
    colors_.push_back(rgba);
  } else if (StartsWith(tag, "size=")) {
    float size = 0;
    // Zero is refused because a span size of 0 already means the label's own size.
    if (!ParseNumber(tag.substr(5), size) || size <= 0) return false;
    sizes_.push_back(size);
  } else if (StartsWith(tag, "space=")) {
    float space = 0;
    if (!ParseNumber(tag.substr(6), space)) return false;
    RichTextSpan span;
    span.kind = RichTextSpan::Kind::Space;
    span.space = space;
    span.link = linkStack_.empty() ? -1 : linkStack_.back();
    spans_.push_back(span);
  } else if (StartsWith(tag, "link=")) {
    // Skips the five characters of "link=". For <link="a"> at the start of the source, the range
    // is first 6 to 9 and then, without its quotes, 7 to 8.
    std::uint32_t idBegin = begin + 5;
    std::uint32_t idEnd = static_cast<std::uint32_t>(close);
    if (idEnd > idBegin && source[idBegin] == '"') {
      // An opening quote needs its own closing one; the length test keeps a lone quote from
      // serving as both.
      if (idEnd - idBegin < 2 || source[idEnd - 1] != '"') return false;
      ++idBegin;
      --idEnd;
    }
    // The size before the push is the index the new link is about to get, so this must come first.
    linkStack_.push_back(static_cast<std::int32_t>(links_.size()));
    links_.push_back({idBegin, idEnd});
  } else {
    return false;
  }
  pos = close + 1;
  return true;
}

void RichText::Parse(std::string_view source) {
  spans_.clear();
  links_.clear();
  sizes_.clear();
  colors_.clear();
  // Tags left open by an earlier parse must not style this one.
  linkStack_.clear();
  std::size_t pos = 0;
  std::size_t textBegin = 0;
  while (pos < source.size()) {
    const char c = source[pos];
    if (c == '<') {
      // The text before a tag keeps the style in force before it; a failed tag just splits the run.
      PushText(static_cast<std::uint32_t>(textBegin), static_cast<std::uint32_t>(pos));
      textBegin = pos;
      if (TryTag(source, pos)) {
        textBegin = pos;
        continue;
      }
      // Steps over the '<' alone while textBegin stays on it, so the failed tag is shown and its
      // inside is still scanned for tags.
      ++pos;
    } else if (c == '\n') {
      PushText(static_cast<std::uint32_t>(textBegin), static_cast<std::uint32_t>(pos));
      RichTextSpan span;
      span.kind = RichTextSpan::Kind::LineBreak;
      spans_.push_back(span);
      ++pos;
      textBegin = pos;
    } else {
      ++pos;
    }
  }
  PushText(static_cast<std::uint32_t>(textBegin), static_cast<std::uint32_t>(source.size()));
}

} // namespace qb::ui
