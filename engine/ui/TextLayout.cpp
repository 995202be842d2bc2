// Lays parsed rich text out: wrapping at spaces and between CJK characters, alignment, link hit tests.
#include "engine/ui/TextLayout.h"

#include "engine/core/Utf8.h"

#include <algorithm>

namespace qb::ui {

namespace {

// 0x3000 is the full-width ideographic space.
bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

bool IsCjk(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Punctuation that may not begin a line: a break before it moves back one character.
bool IsNoLineStart(char32_t cp) {
  switch (cp) {
  case 0xFF0C: case 0x3002: case 0xFF01: case 0xFF1F: case 0x3001: case 0xFF1B: case 0xFF1A: case 0xFF09:
  case 0x300D: case 0x300F: case 0x3011: case 0x300B: case 0x2026: case ',': case '.': case '!': case '?':
  case ';': case ':': case ')': case ']': case '}':
    return true;
  default:
    return false;
  }
}

// The share of the free space that goes before the text: none, half or all of it.
float AlignFactor(HorizontalAlignment a) {
  return a == HorizontalAlignment::Left ? 0.f : a == HorizontalAlignment::Center ? 0.5f : 1.f;
}

float AlignFactor(VerticalAlignment a) {
  return a == VerticalAlignment::Top ? 0.f : a == VerticalAlignment::Middle ? 0.5f : 1.f;
}

} // namespace

bool TextLayout::IsInvisible(char32_t cp) {
  // Build gives these no width. A Space span uses code 0 and so counts as invisible too, but it
  // keeps its advance because Build sets that without this test.
  return cp < 0x20 || cp == 0x7F || cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF;
}

void TextLayout::Build(std::string_view source, const RichText& text, GlyphMetrics& metrics,
                       const TextLayoutSettings& settings) {
  glyphs_.clear();
  lines_.clear();
  penX_ = 0;
  lineBegin_ = 0;
  breakAt_ = 0;
  width_ = 0;
  height_ = 0;
  // AddGlyph and FinishLine read the metrics and settings through these pointers, which are valid
  // only during Build and are cleared at its end.
  metrics_ = &metrics;
  settings_ = &settings;

  for (const RichTextSpan& span : text.Spans()) {
    LaidGlyph glyph;
    glyph.size = span.size > 0 ? span.size : settings.fontSize;
    glyph.color = span.color;
    glyph.hasColor = span.hasColor;
    glyph.link = span.link;
    switch (span.kind) {
    case RichTextSpan::Kind::LineBreak:
      // Two breaks in a row finish a line with no glyphs, which still takes up height.
      FinishLine(static_cast<std::uint32_t>(glyphs_.size()));
      penX_ = 0; // the next line starts at the left edge
      break;
    case RichTextSpan::Kind::Space:
      glyph.cp = 0;
      glyph.advance = span.space;
      AddGlyph(glyph);
      break;
    case RichTextSpan::Kind::Text: {
      const std::string_view run = source.substr(span.begin, span.end - span.begin);
      for (std::size_t pos = 0; pos < run.size();) {
        glyph.cp = utf8::DecodeNext(run, pos);
        // Dropped so that a CR LF pair makes just one line break.
        if (glyph.cp == '\r') continue;
        glyph.advance = IsInvisible(glyph.cp) ? 0.f : metrics.Advance(glyph.cp, glyph.size);
        AddGlyph(glyph);
      }
      break;
    }
    }
  }
  // Runs even when nothing is left over, so an empty text still has one line and its height.
  FinishLine(static_cast<std::uint32_t>(glyphs_.size()));

  // Alignment waits until here because the total height is known only after the last line. A
  // height of 100 with 60 of text in the middle shifts by 20; text taller than the rect gives a
  // negative shift and sticks out at both ends.
  const float dy = (settings.height - height_) * AlignFactor(settings.vertical);
  for (LaidLine& line : lines_) {
    line.top += dy;
    const float dx = (settings.width - line.width) * AlignFactor(settings.horizontal);
    for (std::uint32_t i = line.glyphBegin; i < line.glyphEnd; ++i) {
      glyphs_[i].x += dx;
      glyphs_[i].baseline += dy;
      glyphs_[i].top += dy;
    }
  }
  metrics_ = nullptr;
  settings_ = nullptr;
}

void TextLayout::AddGlyph(LaidGlyph glyph) {
  const auto index = static_cast<std::uint32_t>(glyphs_.size());
  if (index > lineBegin_) {
    const char32_t prev = glyphs_[index - 1].cp;
    const bool opportunity = IsSpace(prev) || IsCjk(glyph.cp) || IsCjk(prev);
    // Remembers the latest place where the line may break, just before this glyph. Closing
    // punctuation is passed over, so it stays with the character ahead of it.
    if (opportunity && !IsNoLineStart(glyph.cp)) breakAt_ = index;
  }
  const float width = settings_->width;
  // Spaces never cause a wrap and may hang past the edge. The first glyph of a line is placed even
  // if it is too wide, and the 0.01 absorbs float rounding.
  if (settings_->wrap && width > 0 && index > lineBegin_ && !IsSpace(glyph.cp) &&
      penX_ + glyph.advance > width + 0.01f) {
    // With no break place on this line, a long word is cut right before the glyph that does not
    // fit.
    const std::uint32_t split = breakAt_ > lineBegin_ ? breakAt_ : index;
    FinishLine(split);
    // Glyphs after the break move to the new line's left edge. In "ab cdef" with glyphs 10 wide
    // and a width of 50, 'e' does not fit: the split is at 'c' (x 30), so 'c' and 'd' move to 0
    // and 10 and 'e' lands at 20.
    const float shift = split < index ? glyphs_[split].x : penX_;
    for (std::uint32_t i = split; i < index; ++i) glyphs_[i].x -= shift;
    penX_ -= shift;
  }
  glyph.x = penX_;
  penX_ += glyph.advance;
  glyphs_.push_back(glyph);
}

void TextLayout::FinishLine(std::uint32_t end) {
  LaidLine line;
  line.glyphBegin = lineBegin_;
  line.glyphEnd = end;
  line.top = height_;
  float lineHeight = 0;
  float ascent = 0;
  // One past the last glyph that is not a space, so trailing spaces do not count in the width and
  // cannot push centred or right-aligned text off.
  std::uint32_t lastVisible = lineBegin_;
  for (std::uint32_t i = lineBegin_; i < end; ++i) {
    const LaidGlyph& g = glyphs_[i];
    lineHeight = std::max(lineHeight, metrics_->LineHeight(g.size));
    ascent = std::max(ascent, metrics_->Ascent(g.size));
    if (!IsSpace(g.cp)) lastVisible = i + 1;
  }
  // An empty line has no glyph to measure and takes the label's default font size.
  if (end == lineBegin_) {
    lineHeight = metrics_->LineHeight(settings_->fontSize);
    ascent = metrics_->Ascent(settings_->fontSize);
  }
  line.width = lastVisible > lineBegin_ ? glyphs_[lastVisible - 1].x + glyphs_[lastVisible - 1].advance : 0.f;
  line.height = lineHeight * settings_->lineSpacing;
  // Mixed sizes share one baseline, set by the largest ascent. With ascents 20 and 10 on a line at
  // top 0, the baseline is 20 and the glyph tops are 0 and 10.
  const float baseline = line.top + ascent;
  for (std::uint32_t i = lineBegin_; i < end; ++i) {
    glyphs_[i].baseline = baseline;
    glyphs_[i].top = baseline - metrics_->Ascent(glyphs_[i].size);
  }
  lines_.push_back(line);
  height_ += line.height;
  width_ = std::max(width_, line.width);
  lineBegin_ = end;
  // Being equal to lineBegin_ means that no break place has been found yet on the new line.
  breakAt_ = end;
}

std::int32_t TextLayout::LinkAt(float x, float y) const {
  for (const LaidLine& line : lines_) {
    // The lower edge belongs to the next line, so a point on the border of two lines matches just
    // one of them.
    if (y < line.top || y >= line.top + line.height) continue;
    for (std::uint32_t i = line.glyphBegin; i < line.glyphEnd; ++i) {
      const LaidGlyph& g = glyphs_[i];
      // A Space span inside a link can be hit like its text, while glyphs without width cannot.
      if (g.link >= 0 && x >= g.x && x < g.x + g.advance) return g.link;
    }
  }
  return -1;
}

} // namespace qb::ui
