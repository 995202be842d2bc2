// A shared word dictionary as the cloud sends it. JSON keys are the field names.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

struct UploadWordDictInfo {
  std::uint8_t Status = 0;     // review state: 0 pending, 1 passed, 2 refused
  std::uint64_t TimeStamp = 0; // upload time, ms since 1970 UTC
  std::string TypeName;
  std::string DictName;
  std::string _id;    // the cloud's record id
  std::string userId; // the uploader
  std::optional<std::vector<std::string>> Words; // none in word-less results
  std::int32_t UseLastWeek = 0;
  std::int32_t UseThisWeek = 0;
  std::int32_t UseTotal = 0;
  std::string BlockReason;
  std::int32_t Report = 0;
  std::string ReportReason;

  static constexpr auto Fields() {
    using T = UploadWordDictInfo;
    return json::FieldList(json::F("Status", &T::Status), json::F("TimeStamp", &T::TimeStamp),
                           json::F("TypeName", &T::TypeName), json::F("DictName", &T::DictName),
                           json::F("_id", &T::_id), json::F("userId", &T::userId), json::F("Words", &T::Words),
                           json::F("UseLastWeek", &T::UseLastWeek), json::F("UseThisWeek", &T::UseThisWeek),
                           json::F("UseTotal", &T::UseTotal), json::F("BlockReason", &T::BlockReason),
                           json::F("Report", &T::Report), json::F("ReportReason", &T::ReportReason));
  }
  // Used by many rooms: in all (TcbData::TotalHotMark) or over the last two weeks (TcbData::WeekHotMark).
  bool IsHot() const;
  // Uploaded at most TcbData::NewMark before the sign-in time TcbData::BeginTimeStamp.
  bool IsNew() const;
  bool operator==(const UploadWordDictInfo&) const = default;
};

} // namespace qb
