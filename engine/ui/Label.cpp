// Rich-text labels: parse on change, lay out against the UI system's glyph metrics, draw glyph by glyph.
#include "engine/ui/Label.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace qb::ui {

// Keeps a label's text, its parsed tags and its glyph layout in step, doing the work lazily.
// Setters store a value and clear flags: a text or rich-text change forces a new parse, while the
// other settings force a new layout. Drawing, measuring and link hits go through EnsureLayout,
// which redoes the stale stages in that order.
void Label::SetText(std::string_view text) {
  if (text == text_) return;
  text_.assign(text.data(), text.size());
  parsed_ = false;
  laidOut_ = false;
}

void Label::SetCharArray(const char* chars, std::size_t size, std::size_t start, std::size_t length) {
  start = std::min(start, size);
  // Clamping start first keeps this subtraction from wrapping: size 3 and start 5 give start 3 and
  // length 0.
  length = std::min(length, size - start);
  SetText(std::string_view(chars + start, length));
}

void Label::SetFontSize(float size) {
  if (size == settings_.fontSize) return;
  settings_.fontSize = size;
  laidOut_ = false;
}

void Label::SetFontWeight(FontWeight weight) {
  weight_ = weight;
  laidOut_ = false;
}

void Label::SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical) {
  settings_.horizontal = horizontal;
  settings_.vertical = vertical;
  laidOut_ = false;
}

void Label::SetWrap(bool wrap) {
  settings_.wrap = wrap;
  laidOut_ = false;
}

void Label::SetLineSpacing(float spacing) {
  settings_.lineSpacing = spacing;
  laidOut_ = false;
}

void Label::SetRichText(bool richText) {
  richText_ = richText;
  parsed_ = false;
  laidOut_ = false;
}

void Label::EnsureLayout() {
  if (!parsed_) {
    if (!richText_) {
      plain_.clear();
      // With rich text off, the escaped copy is what gets parsed, so layout and link lookup must
      // read plain_ too, not text_.
      AppendEscapedRichText(plain_, text_);
    }
    rich_.Parse(richText_ ? std::string_view(text_) : std::string_view(plain_));
    parsed_ = true;
    laidOut_ = false;
  }
  const Vector2 size = rectTransform().size();
  // The rect's size is compared here because a resize of the rect does not clear laidOut_.
  if (laidOut_ && size.x == settings_.width && size.y == settings_.height) return;
  settings_.width = size.x;
  settings_.height = size.y;
  GlyphMetrics* metrics = Engine::Current().System<UiSystem>().Metrics(weight_);
  // Without metrics laidOut_ stays false, so the next call tries again.
  if (!metrics) return;
  layout_.Build(richText_ ? std::string_view(text_) : std::string_view(plain_), rich_, *metrics, settings_);
  laidOut_ = true;
}

const TextLayout& Label::layout() {
  EnsureLayout();
  return layout_;
}

float Label::preferredWidth() { return layout().Width(); }
float Label::preferredHeight() { return layout().Height(); }

int Label::FindIntersectingLink(Vector2 screen) {
  EnsureLayout();
  const Vector2 p = rectTransform().ScreenToRectPoint(screen);
  return layout_.LinkAt(p.x, p.y);
}

// Reads the last parse without refreshing it, so pass an index that FindIntersectingLink returned
// for the current text. A negative index gives an empty id.
std::string_view Label::LinkId(int link) const {
  if (link < 0) return {};
  return rich_.LinkId(richText_ ? std::string_view(text_) : std::string_view(plain_), static_cast<std::size_t>(link));
}

void Label::Draw(UiPainter& painter, float alpha) {
  const Color c = DrawColor(alpha);
  if (c.a <= 0 || text_.empty()) return;
  EnsureLayout();
  const RectF bounds = rectTransform().ScreenRect();
  if (const Shadow* shadow = gameObject().GetComponent<Shadow>(); shadow && shadow->isActiveAndEnabled()) {
    Color sc = shadow->effectColor;
    sc.a *= alpha;
    // The effect distance has y up and the screen y down, hence the minus: (2, -2) puts the shadow
    // 2 right and 2 down. It is drawn first so that the text covers it.
    painter.DrawText(layout_, {bounds.x + shadow->effectDistance.x, bounds.y - shadow->effectDistance.y}, weight_,
                     sc, false);
  }
  painter.DrawText(layout_, {bounds.x, bounds.y}, weight_, c);
}

} // namespace qb::ui
