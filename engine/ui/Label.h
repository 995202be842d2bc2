// A rich-text label on UTF-8 text (tags: see RichText.h), laid out in its rect with alignment and wrapping, in
// Noto Sans CJK. Setting the same text again, or text from a range of a character array, does not allocate once
// the label's buffers have grown to the text's size. Text typed by players goes through EscapeRichText first.
#pragma once

#include "engine/render/FontProvider.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

#include <string>
#include <string_view>

namespace qb::ui {

class Label : public Graphic {
public:
  Label() { raycastTarget = false; }

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);
  // The characters [start, start + length) of a character array (clamped to `size`).
  void SetCharArray(const char* chars, std::size_t size, std::size_t start, std::size_t length);

  float fontSize() const { return settings_.fontSize; }
  void SetFontSize(float size);
  FontWeight fontWeight() const { return weight_; }
  void SetFontWeight(FontWeight weight);
  void SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical = VerticalAlignment::Middle);
  HorizontalAlignment horizontalAlignment() const { return settings_.horizontal; }
  void SetWrap(bool wrap);
  void SetLineSpacing(float spacing);
  // Off: tags show as typed.
  void SetRichText(bool richText);

  // The laid-out text's size (for sizing rows to their text).
  float preferredWidth();
  float preferredHeight();
  // The index of the link under a canvas point (y down), or -1; and a link's id.
  int FindIntersectingLink(Vector2 screen);
  std::string_view LinkId(int link) const;

  const TextLayout& layout();
  void Draw(UiPainter& painter, float alpha) override;

private:
  void EnsureLayout();

  std::string text_;
  std::string plain_;  // the text with '<' escaped, when rich text is off
  RichText rich_;
  TextLayout layout_;
  TextLayoutSettings settings_;
  FontWeight weight_ = FontWeight::Regular;
  bool richText_ = true;
  bool parsed_ = false;
  bool laidOut_ = false;
};

} // namespace qb::ui
