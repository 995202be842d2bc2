// Lays parsed rich text out in a box: glyph pen positions, lines, wrapping and alignment, and link hit tests.
// Coordinates are local to the box, origin at its top-left corner, y growing downwards. Building again reuses the
// storage, so it does not allocate once warmed up.
#pragma once

#include "engine/ui/GlyphMetrics.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextAlignment.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qb::ui {

struct LaidGlyph {
  char32_t cp = 0;          // 0 for a <space> gap
  float x = 0;              // pen position at the glyph's left edge
  float baseline = 0;
  float top = 0;            // top of the glyph's line box at its own size
  float size = 0;
  float advance = 0;
  std::uint32_t color = 0;  // 0xRRGGBBAA when hasColor
  bool hasColor = false;
  std::int32_t link = -1;
};

struct LaidLine {
  std::uint32_t glyphBegin = 0;
  std::uint32_t glyphEnd = 0;
  float top = 0;
  float height = 0;
  float width = 0;
};

struct TextLayoutSettings {
  float fontSize = 40;
  float width = 0;   // box size; wrapping uses the width
  float height = 0;
  bool wrap = true;
  HorizontalAlignment horizontal = HorizontalAlignment::Left;
  VerticalAlignment vertical = VerticalAlignment::Top;
  float lineSpacing = 1;
};

class TextLayout {
public:
  void Build(std::string_view source, const RichText& text, GlyphMetrics& metrics, const TextLayoutSettings& settings);

  const std::vector<LaidGlyph>& Glyphs() const { return glyphs_; }
  const std::vector<LaidLine>& Lines() const { return lines_; }
  // Size of the laid-out text (widest line, sum of line heights).
  float Width() const { return width_; }
  float Height() const { return height_; }

  // The link whose glyph boxes contain the local point, or -1.
  std::int32_t LinkAt(float x, float y) const;

  // Characters that take no room and draw nothing (the escape helper's zero-width space among them).
  static bool IsInvisible(char32_t cp);

private:
  void FinishLine(std::uint32_t end);
  void AddGlyph(LaidGlyph glyph);

  std::vector<LaidGlyph> glyphs_;
  std::vector<LaidLine> lines_;
  float penX_ = 0;
  std::uint32_t lineBegin_ = 0;
  std::uint32_t breakAt_ = 0;  // first glyph of the next line if the current one wraps; lineBegin_ when none
  float width_ = 0;
  float height_ = 0;
  GlyphMetrics* metrics_ = nullptr;  // set during Build only
  const TextLayoutSettings* settings_ = nullptr;
};

} // namespace qb::ui
