// The word-dictionary cloud functions of the development backend over the dictionary store: upload
// (cl_uploadCustomWordDict; the uploader is always the signed-in player, whatever the request names), search by
// name, paged query with or without words, the caller's own uploads with the state of their waiting updates,
// and report. Arguments and dictionaries are checked against the game's limits; a bad one answers "suc" false.
// Reviews go through the moderation stand-in (ModeratedReview).
#pragma once

#include "devserver/cloud/DictStore.h"
#include "devserver/cloud/Moderation.h"
#include "platform/json/Json.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qb::devserver {

class CloudBackend;

class DictFunctions {
public:
  static constexpr std::size_t kPageSize = 20;
  static constexpr std::size_t kMinWords = 64, kMaxWords = 90;
  static constexpr std::size_t kMaxWordUnits = 6, kMaxNameUnits = 14, kMaxReasonUnits = 64;

  // The cloud user id (uuid) of a store user, as the game knows its players; empty when unknown.
  using UuidOf = std::function<std::string(const std::string& zeltId)>;

  // `nowMs` is the clock of review times and stamps (the system clock by default); `uuidOf` names uploaders in
  // the replies (by default the backend's players, from Register).
  explicit DictFunctions(DictStore& store, std::function<std::int64_t()> nowMs = {}, UuidOf uuidOf = {});

  void Register(CloudBackend& backend);
  // The review of a dictionary by the audit of `moderation`: its name, then each word; the first refusal's reason.
  static DictStore::Reviewer ModeratedReview(const Moderation& moderation);

  std::string Upload(const std::string& zeltId, const std::string& argument);
  std::string Search(const std::string& zeltId, const std::string& argument);
  std::string Query(const std::string& zeltId, const std::string& argument);
  std::string Uploaded(const std::string& zeltId, const std::string& argument);
  std::string Report(const std::string& zeltId, const std::string& argument);

private:
  std::string DictList(const std::vector<StoredDict>& dicts, bool withWords) const;
  json::Json DictJson(const StoredDict& d, bool withWords) const;

  DictStore& store_;
  std::function<std::int64_t()> nowMs_;
  UuidOf uuidOf_;
};

} // namespace qb::devserver
