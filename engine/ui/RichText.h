// The parsed form of a rich-text string: text spans with their colour, size and link, line breaks and spaces.
// Tags: <color=#RRGGBB[AA]>...</color>, <size=N>...</size>, <br>, <space=N>, <link="id">...</link> (quotes
// optional). Anything that is not one of these well-formed tags is shown as it stands. Spans point into the parsed
// string, which the caller keeps alive; parsing again reuses the storage, so it does not allocate once warmed up.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qb::ui {

struct RichTextSpan {
  enum class Kind : std::uint8_t { Text, LineBreak, Space };
  Kind kind = Kind::Text;
  std::uint32_t begin = 0;  // byte range of the shown text in the source (Text only)
  std::uint32_t end = 0;
  float size = 0;           // font size in canvas units; 0 = the label's size
  float space = 0;          // horizontal space in canvas units (Space only)
  std::uint32_t color = 0;  // 0xRRGGBBAA when hasColor
  bool hasColor = false;
  std::int32_t link = -1;   // index into RichText::Links(), or -1
};

struct RichTextLink {
  std::uint32_t idBegin = 0;  // byte range of the link id in the source
  std::uint32_t idEnd = 0;
};

class RichText {
public:
  void Parse(std::string_view source);

  const std::vector<RichTextSpan>& Spans() const { return spans_; }
  const std::vector<RichTextLink>& Links() const { return links_; }
  std::string_view LinkId(std::string_view source, std::size_t link) const;

  // Parses "#RRGGBB" or "#RRGGBBAA" into 0xRRGGBBAA (alpha 0xFF when absent).
  static bool ParseHexColor(std::string_view text, std::uint32_t& rgba);

private:
  struct Style {
    float size;
    std::uint32_t color;
    bool hasColor;
    std::int32_t link;
  };
  void PushText(std::uint32_t begin, std::uint32_t end);
  bool TryTag(std::string_view source, std::size_t& pos);

  std::vector<RichTextSpan> spans_;
  std::vector<RichTextLink> links_;
  std::vector<float> sizes_;
  std::vector<std::uint32_t> colors_;
  std::vector<std::int32_t> linkStack_;
};

} // namespace qb::ui
