// A word dictionary as the player keeps it and uploads it: category, name and words. JSON keys are the field names,
// in this order.
#pragma once

#include "platform/json/JsonFields.h"

#include <string>
#include <vector>

namespace qb {

struct WordDictInfo {
  bool IsWorkShop = true; // made or downloaded here
  std::string TypeName;
  std::string DictName;
  std::vector<std::string> Words;

  static constexpr auto Fields() {
    using T = WordDictInfo;
    return json::FieldList(json::F("IsWorkShop", &T::IsWorkShop), json::F("TypeName", &T::TypeName),
                           json::F("DictName", &T::DictName), json::F("Words", &T::Words));
  }
  bool operator==(const WordDictInfo&) const = default;
};

} // namespace qb
