// Parsing of one room-list value.
#include "room/RoomCellInfo.h"

#include <charconv>
#include <vector>

namespace qb {

namespace {

// Turns one room-list value into a RoomCellInfo, or into nothing. Parse cuts the text at the bars
// into views, copies the text fields and passes the rest to ParseInt and ParseBool, which must
// match a field whole. One bad field drops the entry, so no half-filled cell is returned.
bool ParseInt(std::string_view text, std::int32_t& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  // from_chars accepts a leading minus but not a plus, so the plus is skipped: "+8" gives 8.
  if (*begin == '+') ++begin; // a decimal integer may carry its sign
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), out);
  // The whole field must be used up: "12a" stops at the "a" and is refused.
  return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

bool ParseBool(std::string_view text, bool& out) {
  auto equalsIgnoreCase = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsIgnoreCase("true")) return out = true, true;
  if (equalsIgnoreCase("false")) return out = false, true;
  return false;
}

} // namespace

std::optional<RoomCellInfo> RoomCellInfo::Parse(std::string_view value) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() < 10) {
    const std::size_t bar = value.find('|', start);
    // Empty fields count: a value ending in the ninth bar still yields a tenth, empty field.
    fields.push_back(value.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (fields.size() < 10) return std::nullopt;
  RoomCellInfo cell;
  cell.roomId = fields[0];
  cell.host = fields[1];
  cell.owner = fields[4];
  cell.wordCollect = fields[8];
  cell.CustomProperties = fields[9];
  if (!ParseInt(fields[2], cell.port) || !ParseInt(fields[3], cell.inBattle) || !ParseInt(fields[5], cell.maxPlayers) ||
      !ParseInt(fields[6], cell.currentPlayers) || !ParseBool(fields[7], cell.isPrivate))
    return std::nullopt;
  return cell;
}

} // namespace qb
