// Reading, applying and answering operation batches.
#include "devserver/cloud/OperationStream.h"

#include "devserver/cloud/ItemTableEncoder.h"
#include "devserver/cloud/Moderation.h"
#include "devserver/cloud/SecretToken.h"
#include "devserver/cloud/ShopCatalogue.h"
#include "devserver/cloud/SqliteStatement.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "platform/base64/Base64.h"
#include "platform/json/JsonRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace qb::devserver {

namespace {

// Turns a Base64 batch of player operations into changes of one stored record and a JSON answer.
// Call decodes the argument and has Parse read the bytes strictly, so a malformed batch is
// rejected before the database is touched. Within one transaction it then looks for the same batch
// in operation_batches: if found, the stored reply is returned, otherwise Apply works on a copy of
// the record, saves it, and the reply is stored beside it. Operations run in batch order, each
// seeing the effects of those before it.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS operation_batches (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  zelt_id TEXT NOT NULL,
  device TEXT NOT NULL,
  send_index INTEGER NOT NULL,
  digest TEXT NOT NULL,
  reply TEXT NOT NULL,
  UNIQUE (zelt_id, device, send_index)
);
)sql";

constexpr std::size_t kMaxDevice = 128;
// Applies to the text while still escaped, where a three-byte character can take nine bytes
// ("%E5%90%8D").
constexpr std::size_t kMaxString = 1024;
constexpr std::size_t kMaxOperations = 2048;

// The type byte that starts each operation in the stream. Values from 101 up await a reply and may
// only come last, so the number given to a new operation decides how AwaitsReply treats it. Plain
// is the type of a batch without a reply and is not accepted as an operation; End closes the
// stream.
enum : std::uint8_t {
  ChangeEquip = 2,
  InitName = 3,
  CostCreditViaShop = 10,
  CostGoldViaShop = 11,
  ChangeSex = 31,
  Plain = 100,
  CorssDay = 101,
  AddCreditViaAd = 110,
  AddGoldViaAd = 111,
  OpenChest = 120,
  SyncPInfo = 130,
  GetChangeNameCard = 131,
  ChangeName = 132,
  BlackList = 133,
  End = 255,
};

// Throws the type that Call's contract names for unreadable batches, so the reading code needs no
// error returns.
[[noreturn]] void Bad(const std::string& why) { throw std::invalid_argument("bad batch: " + why); }

// A bounds-checked cursor over the batch bytes. It keeps at_ <= bytes_.size(), throws through Bad
// instead of reading past the end, and does not own the bytes, which must outlive it.
class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Byte() {
    if (at_ >= bytes_.size()) Bad("truncated");
    return bytes_[at_++];
  }
  std::int32_t Int32() {
    std::uint32_t v = 0;
    // Lowest byte first: 2C 01 00 00 gives 44 + 1 * 256 = 300.
    for (int shift = 0; shift < 32; shift += 8) v |= std::uint32_t{Byte()} << shift;
    return static_cast<std::int32_t>(v);
  }
  std::string String(std::size_t max) {
    std::uint64_t length = 0;
    // The length comes in groups of seven bits, lowest first, the high bit saying that another
    // follows: AC 02 gives 44 + (2 << 7) = 300. Five bytes at most; the 64-bit sum has room for
    // all 35 bits.
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Bad("string length too long");
      const std::uint8_t b = Byte();
      length |= std::uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) break;
    }
    // Checked before the string is built, so a false length cannot cause a large allocation or an
    // outside read. The subtraction cannot wrap, as at_ never passes the size.
    if (length > max || length > bytes_.size() - at_) Bad("string out of bounds");
    std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return out;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The reverse of the stream's escaping: "+" a space, "%xx" a byte; the result must be UTF-8.
std::string UrlDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%') {
      unsigned value = 0;
      // Both hex digits must be there: "%4" at the end of the text is refused, "%41" gives "A".
      if (i + 2 >= text.size()) Bad("broken escape");
      const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      if (ec != std::errc() || end != text.data() + i + 3) Bad("broken escape");
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  // The conversion serves only as the UTF-8 check; its units are dropped.
  std::u16string units;
  if (!utf8::ToUtf16(out, units)) Bad("a string is not UTF-8");
  return out;
}

bool AwaitsReply(std::uint8_t type) { return type >= 101; }

// A runtime_error, not an invalid_argument: the fault lies in the stored record, not in the
// caller's batch.
json::Json Stored(const std::string& text) {
  json::Json value;
  std::string error;
  if (!json::Parse(text, value, error)) throw std::runtime_error("a stored player value is not JSON");
  return value;
}

// A runtime avatar item id: number 1..100,000 of a male (10,000,000 +) or female (20,000,000 +) collection.
bool ValidItem(std::int32_t id) {
  // The remainder drops the millions: 21,000,005 gives number 5 and is valid, 10,000,000 gives 0
  // and 10,100,001 gives 100,001, both invalid.
  if (id < 10000000 || id >= 30000000) return false;
  const std::int32_t number = id % 1000000;
  return number >= 1 && number <= 100000;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Data is present only with code 0. Its S is itself a JSON text held in a string, so the reply
// record is encoded twice.
std::string Answer(std::int32_t code, const std::string& message, const std::string& s) {
  json::Json r = json::Json::object();
  r["ResultCode"] = code;
  r["Message"] = message;
  if (code == 0) r["Data"] = json::Json{{"S", s}, {"I", 0}};
  return json::Dump(r);
}

} // namespace

OperationStream::OperationStream(PlayerStore& store, const Moderation* moderation)
    : store_(store), moderation_(moderation) {
  // Creates the resend table in the player database, so that a batch's reply and its effects can
  // be committed together.
  store_.AddSchema(kSchema);
}

OperationBatch OperationStream::Parse(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  OperationBatch batch;
  batch.device = r.String(kMaxDevice);
  batch.index = r.Int32();
  for (;;) {
    const std::uint8_t type = r.Byte();
    if (type == End) break;
    // Tested before the next operation is read, so a reply type can only stand last: ChangeEquip
    // then ChangeName is accepted, the reverse order is not.
    if (!batch.operations.empty() && AwaitsReply(batch.operations.back().type)) Bad("an operation after a reply");
    if (batch.operations.size() >= kMaxOperations) Bad("too many operations");
    Operation op;
    op.type = type;
    switch (type) {
    case ChangeEquip:
      op.byteParam = r.Byte();
      op.intParam1 = r.Int32();
      break;
    case InitName:
    case ChangeName: op.strParam = UrlDecode(r.String(kMaxString)); break;
    case CostCreditViaShop:
    case CostGoldViaShop:
    case OpenChest:
      op.intParam1 = r.Int32();
      op.intParam2 = r.Int32();
      break;
    case ChangeSex: op.byteParam = r.Byte(); break;
    case BlackList:
      op.byteParam = r.Byte();
      op.strParam = UrlDecode(r.String(kMaxString));
      break;
    case CorssDay:
    case AddCreditViaAd:
    case AddGoldViaAd:
    case SyncPInfo:
    case GetChangeNameCard: break;
    default: Bad(fmt::format("unknown operation type {}", type));
    }
    batch.operations.push_back(std::move(op));
  }
  if (!r.AtEnd()) Bad("bytes after the end");
  // Otherwise type keeps its default of 100, also for an empty batch.
  if (!batch.operations.empty() && AwaitsReply(batch.operations.back().type)) batch.type = batch.operations.back().type;
  return batch;
}

std::string OperationStream::Call(const std::string& zeltId, const std::string& argumentJson) {
  json::Json argument;
  std::string error;
  if (!json::Parse(argumentJson, argument, error) || !argument.is_object() || !argument.contains("data") ||
      !argument["data"].is_string() || !argument.contains("opType") || !argument["opType"].is_number_integer())
    throw std::invalid_argument("expected {\"data\": Base64 text, \"opType\": number}");
  std::vector<std::uint8_t> bytes;
  if (!base64::Decode(argument["data"].get<std::string>(), bytes, error)) throw std::invalid_argument("data: " + error);
  const OperationBatch batch = Parse(bytes);
  // The caller's opType must agree with the bytes: a batch ending in ChangeName needs 132, one
  // holding only purchases needs 100.
  if (argument["opType"].get<std::int64_t>() != batch.type)
    throw std::invalid_argument(fmt::format("opType {} does not match the batch ({})",
                                            argument["opType"].get<std::int64_t>(), batch.type));
  const std::string digest = HashSecret(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

  std::string reply;
  bool resent = false;
  // Lookup, changes and stored reply share one transaction. If Apply throws, nothing is kept, and
  // the same batch sent again is treated as new.
  store_.InTransaction([&](PlayerStore::Transaction& t) {
    {
      Statement row(t.db(),
                    "SELECT digest, reply FROM operation_batches WHERE zelt_id = ?1 AND device = ?2 AND send_index = ?3",
                    {zeltId, batch.device, std::int64_t{batch.index}});
      // The digest must match too: a different batch under a used send index is applied, and its
      // row then replaces the old one.
      if (row.Step() && row.Text(0) == digest) {
        reply = row.Text(1);
        resent = true;
        return;
      }
    }
    reply = Apply(t, zeltId, batch);
    Statement upsert(t.db(),
                     "INSERT INTO operation_batches (zelt_id, device, send_index, digest, reply) VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT (zelt_id, device, send_index) DO UPDATE SET digest = excluded.digest, "
                     "reply = excluded.reply",
                     {zeltId, batch.device, std::int64_t{batch.index}, digest, reply});
    upsert.Step();
    // Keeps the newest kKeptBatches rows by seq for this player and device; a resend is recognised
    // only while its row is among them.
    Statement purge(t.db(),
                    "DELETE FROM operation_batches WHERE zelt_id = ?1 AND device = ?2 AND seq NOT IN (SELECT seq FROM "
                    "operation_batches WHERE zelt_id = ?1 AND device = ?2 ORDER BY seq DESC LIMIT ?3)",
                    {zeltId, batch.device, static_cast<std::int64_t>(kKeptBatches)});
    purge.Step();
  });
  if (resent) log::Info("cl_operation: batch {} of {} arrived again; answered from the first", batch.index, log::Escaped(zeltId));
  return reply;
}

std::string OperationStream::Apply(PlayerStore::Transaction& t, const std::string& zeltId,
                                   const OperationBatch& batch) {
  std::optional<StoredPlayer> found = t.Find(zeltId);
  if (!found) throw std::invalid_argument("no player record");
  StoredPlayer p = std::move(*found);
  // The JSON columns are parsed once here, changed as objects by the operations, and written back
  // to the record after the loop.
  json::Json equip = Stored(p.equipJson);
  json::Json daily = Stored(p.dailyJson);
  json::Json blackList = Stored(p.blackListJson);
  std::string s; // the reply record of the batch's last operation
  // A refusal is only logged: the rest of the batch still applies and the result code stays 0.
  auto refuse = [&](const Operation& op, const std::string& why) {
    log::Warning("cl_operation: {} refused operation {}: {}", log::Escaped(zeltId), op.type, log::Escaped(why));
  };
  // Returns the message for the player, or an empty text if the name will do. Length counts UTF-16
  // units, so a character outside the basic plane takes two of the twelve.
  auto nameProblem = [&](const std::string& name) -> std::string {
    const std::size_t units = utf8::Utf16Length(name);
    if (units == 0) return "名字不能为空";
    if (units > kMaxNameUnits) return fmt::format("名字最多{}个字", kMaxNameUnits);
    if (moderation_ && !moderation_->Matches(name).empty()) return "此名字含有屏蔽词";
    return {};
  };
  for (const Operation& op : batch.operations) {
    switch (op.type) {
    case ChangeEquip: {
      // The item must be owned, fit the named body part and match the record's current sex.
      // Equipment is kept per sex, then per part, so changing sex leaves the other outfit as it
      // was.
      const std::optional<ShopItem> item = ShopCatalogue::Shipped().Find(op.intParam1);
      if (!p.items.contains(op.intParam1)) refuse(op, fmt::format("item {} not owned", op.intParam1));
      else if (!item || item->bodyPart != op.byteParam) refuse(op, fmt::format("item {} is not a part {}", op.intParam1, op.byteParam));
      else if (item->sex != p.sex) refuse(op, fmt::format("item {} is for the other sex", op.intParam1));
      else equip[std::to_string(p.sex)][std::to_string(op.byteParam)] = op.intParam1;
      break;
    }
    case InitName: {
      const std::string problem = nameProblem(op.strParam);
      if (!p.name.empty()) refuse(op, "the record already has a name");
      else if (!problem.empty()) refuse(op, problem);
      else p.name = op.strParam;
      break;
    }
    case CostGoldViaShop:
    case CostCreditViaShop: {
      const bool gold = op.type == CostGoldViaShop;
      const std::optional<ShopItem> item = ShopCatalogue::Shipped().Find(op.intParam1);
      // Worked out in 64 bits because the count is range-checked only below. Two items at a price
      // of 30 cost 60 gold; bought with credit, they cost 2 * 10 = 20 whatever their price.
      const std::int64_t cost =
          (gold ? std::int64_t{item ? item->price : 0} * kGoldReward : std::int64_t{kCreditPrice}) * op.intParam2;
      if (!ValidItem(op.intParam1) || (gold && !item) || op.intParam2 < 1 || op.intParam2 > 99)
        refuse(op, "no such item or count");
      else if ((gold ? p.gold : p.credit) < cost) refuse(op, gold ? "not enough gold" : "not enough credit");
      else {
        (gold ? p.gold : p.credit) -= static_cast<std::int32_t>(cost);
        // The lookup creates a missing item with count 0. The stack stops at 999: 990 + 20 is
        // stored as 999.
        p.items[op.intParam1] = std::min<std::int64_t>(std::int64_t{p.items[op.intParam1]} + op.intParam2, 999);
      }
      break;
    }
    case ChangeSex:
      if (op.byteParam > 1) refuse(op, "no such sex");
      else p.sex = op.byteParam;
      break;
    case CorssDay: {
      daily = json::Json{{"Ad", 0}, {"Battle", 0}, {"Escape", 0}, {"ResumeCredit", 0}, {"Update", NowMs()}};
      break;
    }
    case AddCreditViaAd:
    case AddGoldViaAd: {
      // Read from the day's counters, which CorssDay sets back to zero.
      const std::int32_t adsToday = daily.value("Ad", 0);
      std::int32_t add = 0;
      if (adsToday >= kAdsPerDay) {
        refuse(op, "no more adverts today");
      } else if (op.type == AddCreditViaAd) {
        // Fills up to kMaxCredit only: at 90 the advert adds 10, at 100 or more it adds 0. The
        // advert is still counted below.
        add = std::max(0, std::min(kAdCredit, kMaxCredit - p.credit));
        p.credit += add;
      } else {
        add = kAdGold;
        p.gold = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p.gold} + add, INT32_MAX));
      }
      if (adsToday < kAdsPerDay) {
        daily["Ad"] = adsToday + 1;
        // Adverts watched towards a rename; unlike the daily count, this survives CorssDay and is
        // reset by a successful ChangeName.
        p.readAds = std::min(p.readAds + 1, 1000);
      }
      json::Json info = json::Json::object();
      info[op.type == AddCreditViaAd ? "NowCredit" : "NowGold"] = op.type == AddCreditViaAd ? p.credit : p.gold;
      info["Add"] = add;
      info["ReadAds"] = p.readAds;
      s = json::Dump(info);
      break;
    }
    case OpenChest:
      // The backend has no chests: opening one grants nothing.
      refuse(op, fmt::format("no chest {}", op.intParam1));
      s = "[]";
      break;
    case SyncPInfo: break; // answered below, after every change of the batch
    case GetChangeNameCard: {
      // A reference into the map, so the assignment below changes the stored count, which starts
      // at 0 for a first card.
      auto& count = p.items[kNameCardItem];
      count = std::min(count + 1, 999);
      s = json::Dump(json::Json{{"itemId", kNameCardItem}, {"count", count}});
      break;
    }
    case ChangeName: {
      std::string problem = nameProblem(op.strParam);
      // The name is judged first, so a bad name is reported even when adverts are lacking too.
      if (problem.empty() && p.readAds < kAdsPerRename) problem = "观看广告次数不足，还不能改名";
      json::Json answer = json::Json::object();
      // The answer carries the name now in force: the new one on success, the old one on refusal.
      answer["NewName"] = problem.empty() ? op.strParam : p.name;
      answer["Suc"] = problem.empty();
      answer["Msg"] = problem;
      if (problem.empty()) {
        p.name = op.strParam;
        p.readAds = 0;
      } else {
        refuse(op, problem);
      }
      s = json::Dump(answer);
      break;
    }
    case BlackList: {
      if (!blackList.is_array()) blackList = json::Json::array();
      auto it = std::find(blackList.begin(), blackList.end(), op.strParam);
      // 0 adds and 1 removes. Adding an id already listed or removing one not listed changes
      // nothing and is not logged as refused.
      if (op.byteParam == 0 && it == blackList.end()) {
        if (blackList.size() >= kMaxBlackList || op.strParam.empty() || op.strParam.size() > 128 ||
            op.strParam == zeltId)
          refuse(op, "black list full or target invalid");
        else
          blackList.push_back(op.strParam);
      } else if (op.byteParam == 1 && it != blackList.end()) {
        blackList.erase(it);
      }
      break;
    }
    default: break;
    }
  }
  // Must come before Save, which writes these texts and knows nothing of the parsed objects.
  p.equipJson = json::Dump(equip);
  p.dailyJson = json::Dump(daily);
  p.blackListJson = json::Dump(blackList);
  if (batch.type == SyncPInfo) {
    json::Json record = json::Json::object();
    record["FeedBack"] = Stored(p.feedBackJson);
    record["Credit"] = p.credit;
    record["Gold"] = p.gold;
    record["Achievement"] = Stored(p.achievementJson);
    record["Daily"] = daily;
    record["Equip"] = equip;
    // The owned items as in the sign-in record, so the game drops what it showed of a refused purchase. The
    // table is written by hand: its code units include lone surrogates, which no UTF-8 string can hold.
    s = json::Dump(record);
    // Takes off the closing brace so that Items can be appended as the last member; the leading
    // comma is right because the record always has members before it.
    s.pop_back();
    s += ",\"Items\":" + EncodeItemTable(p.items) + "}";
  }
  t.Save(p);
  return Answer(0, "", s);
}

} // namespace qb::devserver
