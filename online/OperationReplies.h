// The operation stream's wire records: the argument of cl_operation and the reply records of the operations that
// await one (the JSON keys are the field names).
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>

namespace qb {

// The argument of cl_operation: the batch bytes as standard Base64 and the batch type; cb is always null.
struct ReqSaveData {
  std::string data;
  std::int32_t opType = 0;
};

// "Data" of a successful cl_operation result: S is the JSON text of the operation's reply record.
struct BaseResponseData {
  std::string S;
  static constexpr auto Fields() { return json::FieldList(json::F("S", &BaseResponseData::S)); }
};

struct AddCreditViaViewAdInfo {
  std::int32_t NowCredit = 0;
  std::int32_t Add = 0;
  std::int32_t ReadAds = 0;
  static constexpr auto Fields() {
    using T = AddCreditViaViewAdInfo;
    return json::FieldList(json::F("NowCredit", &T::NowCredit), json::F("Add", &T::Add), json::F("ReadAds", &T::ReadAds));
  }
};

struct AddGoldViaViewAdInfo {
  std::int32_t NowGold = 0;
  std::int32_t Add = 0;
  std::int32_t ReadAds = 0;
  static constexpr auto Fields() {
    using T = AddGoldViaViewAdInfo;
    return json::FieldList(json::F("NowGold", &T::NowGold), json::F("Add", &T::Add), json::F("ReadAds", &T::ReadAds));
  }
};

struct GetChangeNameCardResponse {
  std::int32_t itemId = 0;
  std::int32_t count = 0;
  static constexpr auto Fields() {
    using T = GetChangeNameCardResponse;
    return json::FieldList(json::F("itemId", &T::itemId), json::F("count", &T::count));
  }
};

struct ChangeNameResponse {
  std::string NewName;
  bool Suc = false;
  std::string Msg;
  static constexpr auto Fields() {
    using T = ChangeNameResponse;
    return json::FieldList(json::F("NewName", &T::NewName, 1024), json::F("Suc", &T::Suc), json::F("Msg", &T::Msg, 4096));
  }
};

} // namespace qb
