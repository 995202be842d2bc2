// The word lists the game server draws candidate words from: named lists of words, read from the backend's
// built-in text (OfficialWords.txt) or any text of the same form.
#pragma once

#include "engine/core/Random.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::devserver {

class WordLists {
public:
  // A room names at most this many dictionaries, each name at most kMaxNameUnits UTF-16 units; the rest of what
  // a client sent is dropped.
  static constexpr std::size_t kMaxNames = 3;
  static constexpr std::size_t kMaxNameUnits = 14;
  // The words of a dictionary players shared that passed review, by name; nullopt when there is none.
  using SharedLookup = std::function<std::optional<std::vector<std::string>>(const std::string& name)>;

  // Reads lists from text: a line "[name]" opens a list; every other line that is neither empty nor starts with
  // "#" is a word of the list above it (surrounding spaces trimmed). Words before the first heading, repeated
  // words of a list and empty lists are left out.
  static WordLists Parse(std::string_view text);
  // The built-in official lists.
  static const WordLists& Builtin();
  static std::string_view BuiltinText();

  const std::vector<std::pair<std::string, std::vector<std::string>>>& Lists() const { return lists_; }

  // `count` distinct words drawn from the lists that `dictNames` names (names joined by "#", as the room settings
  // carry them), avoiding the words in `taken` while enough others remain. Unknown names are skipped; when no
  // name is known the first list is used. Fewer than `count` only when the lists hold fewer distinct words.
  std::vector<std::string> Draw(std::string_view dictNames, std::size_t count, const std::vector<std::string>& taken,
                                Random& random) const;

  // The lists a room's "#"-joined names choose, in the room's order: each bounded name is one of these lists, else
  // a shared dictionary `shared` knows (its name goes to `sharedUsed`), else dropped (logged). With none left, the
  // first of these lists.
  WordLists Choose(std::string_view dictNames, const SharedLookup& shared, std::vector<std::string>& sharedUsed) const;

private:
  std::vector<std::pair<std::string, std::vector<std::string>>> lists_;
};

} // namespace qb::devserver
