// cl_operation on the local backend: reads a batch of player operations (the bytes the game's operation stream
// writes), applies them to the player's record in one SQLite transaction, refusing each operation the record does
// not allow (gold short, an item the shop catalogue lacks or not owned, a name too long, ...), and answers the reply record of the batch's last
// operation. A batch is identified by (player, device id, send index) together with a digest of its bytes: a batch
// that arrives again with the same identity is not applied again, and gets the answer its first arrival got.
#pragma once

#include "devserver/cloud/PlayerStore.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qb::devserver {

class Moderation;

struct Operation {
  std::uint8_t type = 0;
  std::uint8_t byteParam = 0;
  std::int32_t intParam1 = 0;
  std::int32_t intParam2 = 0;
  std::string strParam; // URL-decoded UTF-8
};

struct OperationBatch {
  std::string device;
  std::int32_t index = 0;
  std::vector<Operation> operations;
  std::int32_t type = 100; // the last operation's type when it awaits a reply, else 100
};

class OperationStream {
public:
  static constexpr std::int32_t kGoldReward = 1;      // CustomDataConfig.GoldReward: multiplies catalogue prices
  static constexpr std::int32_t kCreditPrice = 10;    // credit per item bought with credit
  static constexpr std::int32_t kAdCredit = 20;       // CustomDataConfig.AddCreditViaAd
  static constexpr std::int32_t kMaxCredit = 100;     // CustomDataConfig.maxCredit
  static constexpr std::int32_t kAdGold = 50;
  static constexpr std::int32_t kAdsPerDay = 20;
  static constexpr std::int32_t kAdsPerRename = 5;
  static constexpr std::size_t kMaxNameUnits = 12;
  static constexpr std::int32_t kNameCardItem = 1;
  static constexpr std::size_t kMaxBlackList = 200;
  static constexpr std::size_t kKeptBatches = 64;     // per player and device, for recognising resends

  // `moderation`, when given, screens new names.
  OperationStream(PlayerStore& store, const Moderation* moderation);

  // The cloud function: the argument {"data": Base64 batch, "opType": n, "cb": null}; answers the result JSON.
  // Throws std::invalid_argument for a batch that cannot be read.
  std::string Call(const std::string& zeltId, const std::string& argumentJson);

  // Reads a batch; throws std::invalid_argument with the reason when it is malformed.
  static OperationBatch Parse(std::span<const std::uint8_t> bytes);

private:
  std::string Apply(PlayerStore::Transaction& t, const std::string& zeltId, const OperationBatch& batch);

  PlayerStore& store_;
  const Moderation* moderation_;
};

} // namespace qb::devserver
