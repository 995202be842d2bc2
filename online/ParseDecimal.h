// Whole-text decimal integers as cloud replies carry them: no sign for unsigned types, no blanks, no fraction,
// in the type's range.
#pragma once

#include <charconv>
#include <string_view>

namespace qb {

template <class I> bool ParseDecimal(std::string_view text, I& out) {
  I value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  out = value;
  return true;
}

} // namespace qb
