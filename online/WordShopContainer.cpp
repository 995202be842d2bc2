// The shared-dictionary caches.
#include "online/WordShopContainer.h"

#include <algorithm>

namespace qb {

void WordShopContainer::AddMoreDict(const std::vector<UploadWordDictInfo>& dicts) {
  for (const UploadWordDictInfo& d : dicts) {
    QueryDicts[d.TypeName][d.DictName] = d;
    // The name alone is the key here, so of two dictionaries with the same name in different
    // categories the later one stays. The word-less list compares the category too and keeps both.
    QueryDicts[DefaltAllKey][d.DictName] = d;
  }
  AddMoreDictWithoutWords(dicts);
}

void WordShopContainer::AddMoreDictWithoutWords(const std::vector<UploadWordDictInfo>& dicts) {
  // Taken by value, so dropping the words leaves the caller's dictionaries intact; AddMoreDict's
  // callers keep theirs.
  for (UploadWordDictInfo d : dicts) {
    d.Words.reset();
    for (const std::string* key : {static_cast<const std::string*>(&d.TypeName), &DefaltAllKey}) {
      std::vector<UploadWordDictInfo>& list = QueryDictsWithoutWords_V2[*key];
      auto same = std::find_if(list.begin(), list.end(), [&](const UploadWordDictInfo& e) {
        return e.DictName == d.DictName && e.TypeName == d.TypeName;
      });
      if (same != list.end()) *same = d;
      else list.push_back(d);
    }
  }
}

void WordShopContainer::Clear() {
  QueryDicts.clear();
  QueryDictsWithoutWords_V2.clear();
  MyUploadedDicts.clear();
  PassExtraStatus.clear();
  SyncUploadFlag = false;
}

} // namespace qb
