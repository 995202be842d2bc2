// One item grant from the server: an item id and how many.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>

namespace qb {

struct GainItemInfo {
  std::int32_t Id = 0;
  std::int32_t Count = 0;

  static constexpr auto Fields() {
    return json::FieldList(json::F("Id", &GainItemInfo::Id), json::F("Count", &GainItemInfo::Count));
  }
};

} // namespace qb
