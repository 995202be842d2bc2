// The dictionaries popup.
#include "lobby/ShowWordsView.h"

#include "engine/core/GameObject.h"

#include <array>
#include <string>
#include <vector>

namespace qb {

void ShowWordsView::Open(std::string_view w) {
  std::vector<std::string_view> names;
  // The loop pushes the piece after the last "#" before it stops, so "a##c" gives "a", "" and "c",
  // and an empty `w` gives one empty name.
  for (std::size_t start = 0;;) {
    const std::size_t hash = w.find('#', start);
    names.push_back(w.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start));
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  gameObject().SetActive(true);
  const std::array<GameObject*, 3> rows{Go1.Get(), Go2.Get(), Go3.Get()};
  const std::array<ui::Label*, 3> texts{Wd1.Get(), Wd2.Get(), Wd3.Get()};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // An empty name hides its own row and moves nothing up: "a##c" fills rows one and three.
    const bool shown = k < names.size() && !names[k].empty();
    if (rows[k]) rows[k]->SetActive(shown);
    if (shown && texts[k]) texts[k]->SetText(names[k]);
  }
}

} // namespace qb
