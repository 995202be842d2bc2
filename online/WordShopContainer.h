// The caches of shared word dictionaries that the dictionary cloud functions fill: dictionaries with their words
// by category and name, word-less listings by category, the player's own uploads and the review state of their
// later updates. Categories include the all-categories key "全部". Main thread only.
#pragma once

#include "online/UploadWordDictInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qb {

class WordShopContainer {
public:
  static inline const std::string DefaltAllKey = "全部";

  // Shared dictionaries with their words: category -> name -> dictionary.
  static inline std::map<std::string, std::map<std::string, UploadWordDictInfo>> QueryDicts;
  // Shared dictionaries for listing, words dropped: category -> dictionaries in arrival order.
  static inline std::map<std::string, std::vector<UploadWordDictInfo>> QueryDictsWithoutWords_V2;
  static inline std::vector<UploadWordDictInfo> MyUploadedDicts;
  static inline std::map<std::string, std::int32_t> PassExtraStatus; // name -> 1 while an update waits for review
  static inline bool SyncUploadFlag = false;

  // Files each dictionary under its category and under "全部", replacing an entry of the same name, and lists it
  // as AddMoreDictWithoutWords does.
  static void AddMoreDict(const std::vector<UploadWordDictInfo>& dicts);
  // Lists each dictionary, without its words, under its category and under "全部"; an entry of the same name and
  // category is replaced in place.
  static void AddMoreDictWithoutWords(const std::vector<UploadWordDictInfo>& dicts);
  static void Clear();
};

} // namespace qb
