// The room dictionary picker's rules.
#include "content/WordDictSelectRules.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb::word_dict_select {

namespace {

bool Holds(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

const std::string& AllKey() { return WordShopContainer::DefaltAllKey; }

} // namespace

// For "a##b#a" the parts are "a", an empty one, "b" and a second "a", and the result is a, b.
std::vector<std::string> ParseSelection(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // `<=` lets the last part run through the same steps: `end` is then the text's size, and `start`
  // becomes size + 1, which ends the loop. An empty text makes one pass and adds nothing.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('#', start), text.size());
    std::string name(text.substr(start, end - start));
    start = end + 1;
    if (name.empty()) continue;
    // Tested before the limit, so a repeat that follows three names is logged as a repeat and not
    // as one too many.
    if (Holds(names, name)) {
      log::Warning("Room dictionaries: \"{}\" repeats; kept once", name);
    } else if (names.size() == kMaxChosen) {
      log::Warning("Room dictionaries: more than {}; \"{}\" dropped", kMaxChosen, name);
    } else {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::string JoinSelection(const std::vector<std::string>& chosen, const Catalogue& catalogue) {
  if (chosen.empty()) {
    // The map is walked in key order, so the same catalogue gives the same default.
    for (const auto& [category, names] : catalogue)
      if (category != AllKey() && !names.empty()) return names.front();
    return kFallbackName;
  }
  std::string text;
  for (const std::string& name : chosen) {
    if (!text.empty()) text += '#';
    text += name;
  }
  return text;
}

// `chosen` changes only for Added and Removed. With a, b, c chosen, d is Full; tapping b leaves a,
// c; d then goes to the end as a, c, d.
Choice Choose(std::vector<std::string>& chosen, const std::string& name) {
  if (name.empty() || name.find('#') != std::string::npos) return Choice::Ignored;
  auto found = std::find(chosen.begin(), chosen.end(), name);
  if (found == chosen.end()) {
    // Reached only for a name not yet chosen, so a full selection can still be reduced.
    if (chosen.size() >= kMaxChosen) return Choice::Full;
    chosen.push_back(name);
    return Choice::Added;
  }
  // Removing the last name would leave the room's text to the default that JoinSelection picks.
  if (chosen.size() == 1) return Choice::OnlyOne;
  chosen.erase(found);
  return Choice::Removed;
}

// The limit is written into the text, so it has to change together with kMaxChosen.
std::string Title(std::size_t chosen) { return "词库选择 " + std::to_string(chosen) + "/3"; }

std::vector<Entry> ShownList(Tab tab, const std::string& category, const Catalogue& catalogue,
                             const std::set<std::string>& hot, const std::set<std::string>& fresh,
                             const WordShopContainer* store) {
  std::vector<Entry> shown;
  if (tab == Tab::Official) {
    auto names = catalogue.find(category);
    if (names == catalogue.end()) return shown;
    for (const std::string& name : names->second) {
      // A name in both sets is marked hot only, so an official entry has at most one mark.
      const bool isHot = hot.contains(name);
      shown.push_back({name, isHot, !isHot && fresh.contains(name)});
    }
    return shown;
  }
  // A missing store and a category the store lacks both end as a null list and give an empty
  // result.
  const std::vector<UploadWordDictInfo>* list = store ? store->QueryDictsWithoutWords_V2.Find(category) : nullptr;
  if (!list) return shown;
  for (const UploadWordDictInfo& d : *list) {
    const auto [name, isHot, isNew] = WordShopContainer::GetShowInfo(d);
    shown.push_back({name, isHot, isNew});
  }
  return shown;
}

std::vector<std::string> Categories(const Catalogue& catalogue, const WordShopContainer* store) {
  std::vector<std::string> options;
  // Map keys are unique, so only the store's categories need the check for repeats.
  for (const auto& [category, names] : catalogue) options.push_back(category);
  if (store) {
    for (const auto& [category, names] : store->QueryDicts)
      if (!Holds(options, category)) options.push_back(category);
    for (const auto& [category, list] : store->QueryDictsWithoutWords_V2)
      if (!Holds(options, category)) options.push_back(category);
  }
  WordShopContainer::SortOther2Last(options);
  return options;
}

void AddCategories(std::vector<std::string>& options, const std::vector<UploadWordDictInfo>& page) {
  // Each added type is seen by the next check, so several records of one new type add it once.
  for (const UploadWordDictInfo& d : page)
    if (!Holds(options, d.TypeName)) options.push_back(d.TypeName);
  WordShopContainer::SortOther2Last(options);
}

// The cursor only moves to older stamps. From 0, a page of 50, 30, 40 gives 30; a next page of 45,
// 20 gives 20.
std::uint64_t NextCursor(std::uint64_t cursor, const std::vector<UploadWordDictInfo>& page) {
  if (page.empty()) return 0;
  for (const UploadWordDictInfo& d : page)
    if (cursor == 0 || d.TimeStamp < cursor) cursor = d.TimeStamp;
  return cursor;
}

// The whole exact pass, over all sources, runs before the partial one: for "sea", a shared "sea"
// wins over an official "seaside". An empty text is contained in every name, so the second pass
// takes the first it meets.
std::optional<Hit> LocalSearch(const std::string& text, const Catalogue& catalogue, const WordShopContainer* store) {
  // Reads the store without a null test, so it may be called only after the check in the loop
  // below.
  const auto positionInListing = [store](const std::string& category, const std::string& name) -> std::size_t {
    const std::vector<UploadWordDictInfo>* list = store->QueryDictsWithoutWords_V2.Find(category);
    if (!list) return 0;
    auto found = std::find_if(list->begin(), list->end(), [&](const UploadWordDictInfo& d) { return d.DictName == name; });
    // Not listed (yet): the top of its category.
    return found == list->end() ? 0 : static_cast<std::size_t>(found - list->begin());
  };
  for (const bool exact : {true, false}) {
    const auto matches = [&](const std::string& name) {
      return exact ? name == text : name.find(text) != std::string::npos;
    };
    for (const auto& [category, names] : catalogue) {
      // Skipping this entry makes a hit name the dictionary's own category.
      if (category == AllKey()) continue;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (matches(names[i])) return Hit{category, Tab::Official, i};
    }
    if (!store) continue;
    for (const auto& [category, names] : store->QueryDicts) {
      if (category == AllKey()) continue;
      // These names are keyed in a container of their own, so the position has to be looked up in
      // the word-less list that the shared tab shows.
      for (const auto& [name, dict] : names)
        if (matches(name)) return Hit{category, Tab::Shared, positionInListing(category, name)};
    }
    for (const auto& [category, list] : store->QueryDictsWithoutWords_V2) {
      if (category == AllKey()) continue;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (matches(list[i].DictName)) return Hit{category, Tab::Shared, i};
    }
  }
  return std::nullopt;
}

} // namespace qb::word_dict_select
