// Escapes player text for rich-text labels.
#include "engine/ui/RichTextEscape.h"

namespace qb::ui {

void AppendEscapedRichText(std::string& out, std::string_view text) {
  for (const char c : text) {
    out.push_back(c);
    // These are the UTF-8 bytes of the zero-width space. Since "<br>" now reads as that space plus
    // "br", TryTag matches no tag.
    if (c == '<') out.append("\xE2\x80\x8B");
  }
}

std::string EscapeRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscapedRichText(out, text);
  return out;
}

} // namespace qb::ui
