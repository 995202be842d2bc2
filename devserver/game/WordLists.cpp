// Reading the word lists and drawing candidates from them.
#include "devserver/game/WordLists.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

#include <algorithm>

namespace qb::devserver {
namespace {

// Turns a text of headed sections into named word lists, narrows them to the dictionaries a room
// names, and draws random words from them. Parse keeps the lists in text order, and that order
// matters: Choose and Draw both fall back to the first list when no name yields one. Choose copies
// what it selects into a new WordLists, on which Draw can then be called with the same
// "#"-separated names.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool Contains(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

} // namespace

WordLists WordLists::Parse(std::string_view text) {
  WordLists out;
  while (!text.empty()) {
    // Without a further newline find returns npos, the largest size_t, so min makes the rest of
    // the text the last line. For "ab" end is 2, and the min below removes 2 characters, not 3.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Lines after a heading belong to it until the next one; words before the first heading have
      // no list and are dropped.
      out.lists_.emplace_back(std::string(Trim(line.substr(1, line.size() - 2))), std::vector<std::string>());
    } else if (!out.lists_.empty() && !Contains(out.lists_.back().second, line)) {
      out.lists_.back().second.emplace_back(line);
    }
  }
  // Dropping headings without words means the first list, the fallback, has something to draw.
  std::erase_if(out.lists_, [](const auto& list) { return list.second.empty(); });
  return out;
}

const WordLists& WordLists::Builtin() {
  static const WordLists lists = Parse(BuiltinText());
  return lists;
}

WordLists WordLists::Choose(std::string_view dictNames, const SharedLookup& shared,
                            std::vector<std::string>& sharedUsed) const {
  WordLists out;
  std::size_t names = 0;
  while (!dictNames.empty()) {
    const std::size_t cut = std::min(dictNames.find('#'), dictNames.size());
    const std::string name(Trim(dictNames.substr(0, cut)));
    dictNames.remove_prefix(std::min(cut + 1, dictNames.size()));
    if (name.empty()) continue;
    // Repeated and unknown names count towards the limit too, which also bounds the shared lookups
    // made for one room.
    if (++names > kMaxNames || utf8::Utf16Length(name) > kMaxNameUnits) {
      log::Warning("game: dictionary {} dropped (a room names at most {} of at most {} characters)", log::Escaped(name),
                   kMaxNames, kMaxNameUnits);
      continue;
    }
    if (std::any_of(out.lists_.begin(), out.lists_.end(), [&](const auto& l) { return l.first == name; })) continue;
    // Official lists are searched first, so a shared dictionary cannot replace one of the same
    // name.
    const auto official = std::find_if(lists_.begin(), lists_.end(), [&](const auto& l) { return l.first == name; });
    if (official != lists_.end()) {
      out.lists_.push_back(*official);
      continue;
    }
    std::optional<std::vector<std::string>> words = shared ? shared(name) : std::nullopt;
    if (words && !words->empty()) {
      out.lists_.emplace_back(name, std::move(*words));
      sharedUsed.push_back(name);
    } else {
      log::Warning("game: no dictionary {} to draw from; dropped", log::Escaped(name));
    }
  }
  if (out.lists_.empty() && !lists_.empty()) out.lists_.push_back(lists_.front());
  return out;
}

std::vector<std::string> WordLists::Draw(std::string_view dictNames, std::size_t count,
                                         const std::vector<std::string>& taken, Random& random) const {
  std::vector<std::string> pool;
  const auto addList = [&](const std::vector<std::string>& words) {
    for (const std::string& w : words)
      if (!Contains(pool, w)) pool.push_back(w);
  };
  while (true) {
    const std::size_t cut = std::min(dictNames.find('#'), dictNames.size());
    const std::string_view name = Trim(dictNames.substr(0, cut));
    for (const auto& [listName, words] : lists_)
      if (listName == name) addList(words);
    // Tested before the prefix is removed, so cut + 1 stays within the text; empty dictNames still
    // makes one pass and then ends here.
    if (cut == dictNames.size()) break;
    dictNames.remove_prefix(cut + 1);
  }
  if (pool.empty() && !lists_.empty()) addList(lists_.front().second);

  // Fresh words first, then (only if the lists run short) words already handed to someone else.
  std::vector<std::string> fresh, used;
  for (std::string& w : pool) (Contains(taken, w) ? used : fresh).push_back(std::move(w));
  std::vector<std::string> out;
  // With count 3, two fresh words and five used ones, the result is both fresh words and one used.
  // A pool smaller than count gives a shorter result.
  for (std::vector<std::string>* source : {&fresh, &used}) {
    while (out.size() < count && !source->empty()) {
      const int i = random.Range(0, static_cast<int>(source->size()));
      // The last word fills the gap, so no word is drawn twice and nothing is shifted: from a, b,
      // c with i = 0, a is taken and c, b remain.
      out.push_back(std::move((*source)[static_cast<std::size_t>(i)]));
      (*source)[static_cast<std::size_t>(i)] = std::move(source->back());
      source->pop_back();
    }
  }
  return out;
}

} // namespace qb::devserver
