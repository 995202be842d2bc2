// The rules of the room dictionary picker, apart from its widgets: the chosen names and their "#"-joined text, the
// list a tab shows, the category options, the paging cursor and the local search. Main thread only.
#pragma once

#include "content/WordShopContainer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qb::word_dict_select {

inline constexpr std::size_t kMaxChosen = 3;
inline constexpr char kFallbackName[] = "乱七八糟"; // when the official catalogue is empty

enum class Tab { Official = 0, Shared = 1 };

// The official catalogue: category -> names, with the all-categories entry.
using Catalogue = std::map<std::string, std::vector<std::string>>;

// One button of the list: a name and its marks.
struct Entry {
  std::string name;
  bool hot = false;
  bool isNew = false;
  bool operator==(const Entry&) const = default;
};

// The names of a room's "#"-joined text, in order: empty parts dropped, repeats and names past the third dropped
// (both logged: a room setting is outside input).
std::vector<std::string> ParseSelection(std::string_view text);
// The chosen names joined with "#"; with none, the first name of the first non-empty category of the catalogue
// other than the all-categories entry, or kFallbackName.
std::string JoinSelection(const std::vector<std::string>& chosen, const Catalogue& catalogue);

enum class Choice { Added, Removed, Full, OnlyOne, Ignored };
// Tapping `name`: added at the end (Full when three are chosen), removed (OnlyOne keeps the last one), Ignored for
// an empty name or one holding "#", which the room's text could not carry.
Choice Choose(std::vector<std::string>& chosen, const std::string& name);
// "词库选择 {0}/3".
std::string Title(std::size_t chosen);

// The store may be null (none yet): it then holds nothing.

// The list a tab shows for `category`; empty when the source lacks the category.
std::vector<Entry> ShownList(Tab tab, const std::string& category, const Catalogue& catalogue,
                             const std::set<std::string>& hot, const std::set<std::string>& fresh,
                             const WordShopContainer* store);
inline int RowCount(std::size_t entries) { return static_cast<int>((entries + 2) / 3); }

// The drop-down's options: the catalogue's categories, then the store's with words, then its word-less ones, each
// once, "其他" last.
std::vector<std::string> Categories(const Catalogue& catalogue, const WordShopContainer* store);
// Options with the categories of `page` appended where missing, then cleaned up as Categories does.
void AddCategories(std::vector<std::string>& options, const std::vector<UploadWordDictInfo>& page);

// The word-less cursor after a page: 0 after an empty page (start again from the newest), else the oldest stamp
// seen (a cursor of 0 counts as none).
std::uint64_t NextCursor(std::uint64_t cursor, const std::vector<UploadWordDictInfo>& page);

struct Hit {
  std::string category;
  Tab tab = Tab::Official;
  std::size_t position = 0; // in the official list, or in the category's word-less list
  bool operator==(const Hit&) const = default;
};
// Exact names first (official, shared with words, shared word-less), then names containing `text`, in that order;
// the all-categories entry and empty categories are skipped.
std::optional<Hit> LocalSearch(const std::string& text, const Catalogue& catalogue, const WordShopContainer* store);

} // namespace qb::word_dict_select
