// Makes text typed by players safe to show in a rich-text label: no tag can open, and the text still reads the same.
// Every '<' is followed by a zero-width space (U+200B), which the layout neither draws nor spaces, so "<color=...>"
// shows as typed instead of changing the label.
#pragma once

#include <string>
#include <string_view>

namespace qb::ui {

std::string EscapeRichText(std::string_view text);
// Appends the escaped text; the allocation-free form for builders that reuse their buffer.
void AppendEscapedRichText(std::string& out, std::string_view text);

} // namespace qb::ui
