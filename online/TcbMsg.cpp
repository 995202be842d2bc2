// The operation stream: senders, batch bytes, the tick, the send routine, reply handling and the kept state.
#include "online/TcbMsg.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/store/SettingsStore.h"
#include "online/CloudReply.h"
#include "online/DeviceIdentifier.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/base64/Base64.h"
#include "platform/json/JsonRecord.h"
#include "shell/ErrorDialog.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qb {

namespace {

// Bounds of the credit after an advert reward: 98 plus 5 ends at 100, and -3 plus 1 ends at 1.
constexpr std::int32_t kMaxCreditAfterAd = 100;
constexpr std::int32_t kMinCreditAfterAd = 1;

// The record fields a player-info sync copies.
struct SyncedPlayerData {
  std::int32_t Credit = 0;
  std::int32_t Gold = 0;
  FeedBackInfo FeedBack;
  AchievementInfo Achievement;
  PlayerDailyData Daily;
  static constexpr auto Fields() {
    using T = SyncedPlayerData;
    return json::FieldList(json::F("FeedBack", &T::FeedBack), json::F("Credit", &T::Credit), json::F("Gold", &T::Gold),
                           json::F("Achievement", &T::Achievement), json::F("Daily", &T::Daily));
  }
};

// The list of types that may be queued, written and restored. A new operation must be added here
// as well as to WriteOperation, or BuildBatch drops it and answers its callback with false.
// SendReqireResponseData and SendEnd are absent because they frame a batch and are not operations.
bool Known(std::uint8_t type) {
  switch (static_cast<OperationType>(type)) {
  case OperationType::ChangeEquip:
  case OperationType::InitName:
  case OperationType::CostCreditViaShop:
  case OperationType::CostGoldViaShop:
  case OperationType::ChangeSex:
  case OperationType::CorssDay:
  case OperationType::AddCreditViaAd:
  case OperationType::AddGoldViaAd:
  case OperationType::OpenChest:
  case OperationType::SyncPInfo:
  case OperationType::GetChangeNameCard:
  case OperationType::ChangeName:
  case OperationType::BlackList: return true;
  default: return false;
  }
}

void WriteInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  // Shifting the unsigned form gives the low byte first for negative values too: 1000 becomes E8
  // 03 00 00 and -1 becomes four FF bytes.
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(u >> shift));
}

void WriteString(std::vector<std::uint8_t>& out, std::string_view bytes) {
  // The length goes first, seven bits to a byte with the low bits leading; the high bit says that
  // another byte follows. A length of 300 is written as AC 02, and an empty string as a single 00.
  auto length = static_cast<std::uint64_t>(bytes.size());
  while (length >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(length | 0x80));
    length >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  // The sum is taken in 64 bits, where two 32-bit values cannot overflow, and then held to the
  // 32-bit range.
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

template <class T> bool ReadRecord(std::string_view text, T& out, std::string& error) {
  return json::FromText(text, out, error);
}

bool ContainsTokenExpired(std::string code) {
  // The copy is upper-cased so that the search matches in whatever case the code arrives; the cast
  // to unsigned char keeps toupper defined for bytes above 127.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return code.find("TOKEN_EXPIRED") != std::string::npos;
}

// The seconds between the first "[" after the rate-limit mark and the next "]".
bool RateLimitSeconds(const std::string& message, double& seconds) {
  constexpr std::string_view kMark = "xTimeoutxx[";
  const std::size_t mark = message.find(kMark);
  const std::size_t open = message.find('[');
  if (mark == std::string::npos || open == std::string::npos) return false;
  const std::size_t close = message.find(']', open);
  if (close == std::string::npos) return false;
  const char* first = message.data() + open + 1;
  const char* last = message.data() + close;
  const auto [end, ec] = std::from_chars(first, last, seconds);
  // The whole text between the brackets must be a number from 0 up to, but not including, 86400,
  // so "xTimeoutxx[12.5]" gives 12.5. The range test also turns away NaN, for which both
  // comparisons are false.
  return ec == std::errc() && end == last && seconds >= 0 && seconds < 86400;
}

void Answer(std::vector<OperationCallback>& callbacks, bool applied) {
  // The list is emptied before the first call, so a callback that leads back into the stream
  // cannot have the same waiters answered twice.
  std::vector<OperationCallback> pending = std::move(callbacks);
  callbacks.clear();
  for (auto& callback : pending)
    if (callback) callback(applied);
}

// The scene's dialog, when the stream has one.
ErrorDialog* SceneDialog() { return TcbMsg::Instance ? TcbMsg::Instance->errorDialog.Get() : nullptr; }

// The persisted form of a queued operation.
json::Json OperationJson(const TcbRequest& r) {
  json::Json j = json::Json::object();
  // The type is kept as its number, so renumbering OperationType would change the meaning of
  // operations already stored. The callback is not kept: a restored operation has no waiter.
  j["t"] = static_cast<int>(r.OperationType);
  j["b"] = r.byteParam;
  j["i1"] = r.intParam1;
  j["i2"] = r.intParam2;
  j["s"] = r.strParam;
  return j;
}

bool OperationFromJson(const json::Json& j, TcbRequest& r) {
  if (!j.is_object()) return false;
  try {
    // A missing key or a value of the wrong kind throws and ends in false. The range test comes
    // before the cast, since 256 cut to a byte would pass for type 0.
    const int type = j.at("t").get<int>();
    if (type < 0 || type > 255 || !Known(static_cast<std::uint8_t>(type))) return false;
    r.OperationType = static_cast<OperationType>(type);
    r.byteParam = j.at("b").get<std::uint8_t>();
    r.intParam1 = j.at("i1").get<std::int32_t>();
    r.intParam2 = j.at("i2").get<std::int32_t>();
    r.strParam = j.at("s").get<std::string>();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace

// --- Senders -------------------------------------------------------------------------------------------------

void TcbMsg::Enqueue(TcbRequest request) {
  // Without a stream nothing is queued, and the waiter hears false before this call returns.
  if (!Instance) {
    log::Error("TcbMsg: no operation stream; operation {} refused", static_cast<int>(request.OperationType));
    if (request.cb) request.cb(false);
    return;
  }
  Instance->reqLists_.push_back(std::move(request));
  // Stored on each enqueue, so an operation that has not been sent yet survives the end of the
  // process.
  Instance->Persist();
}

void TcbMsg::SendChangeEquip(std::uint8_t bodyPart, std::int32_t itemId) {
  Enqueue({OperationType::ChangeEquip, bodyPart, itemId, 0, {}, {}});
}

void TcbMsg::SendInitName(const std::string& name) {
  if (name.empty()) return;
  Enqueue({OperationType::InitName, 0, 0, 0, name, {}});
}

void TcbMsg::SendShopUseGold(std::int32_t itemId, std::int32_t count) {
  Enqueue({OperationType::CostGoldViaShop, 0, itemId, count, {}, {}});
}

void TcbMsg::SendShopUseCredit(std::int32_t itemId, std::int32_t count) {
  Enqueue({OperationType::CostCreditViaShop, 0, itemId, count, {}, {}});
}

void TcbMsg::SendChangeSex(std::uint8_t sex) { Enqueue({OperationType::ChangeSex, sex, 0, 0, {}, {}}); }

void TcbMsg::SendCorssDay() { Enqueue({OperationType::CorssDay, 0, 0, 0, {}, {}}); }

void TcbMsg::SendViewAD(OperationCallback gain, std::string_view advertId) {
  if (advertId == "74") Enqueue({OperationType::AddCreditViaAd, 0, 0, 0, {}, std::move(gain)});
  else if (advertId == "75") Enqueue({OperationType::AddGoldViaAd, 0, 0, 0, {}, std::move(gain)});
}

void TcbMsg::SendOpenChest(std::int32_t chestId, std::int32_t count) {
  Enqueue({OperationType::OpenChest, 0, chestId, count, {}, {}});
}

void TcbMsg::SendSyncFeedBack(OperationCallback callback) {
  log::Info("发起同步消息~");
  Enqueue({OperationType::SyncPInfo, 0, 0, 0, {}, std::move(callback)});
}

void TcbMsg::SendGetChangeNameCard(OperationCallback callback) {
  Enqueue({OperationType::GetChangeNameCard, 0, 0, 0, {}, std::move(callback)});
}

void TcbMsg::SendChangeName(const std::string& name, OperationCallback callback) {
  Enqueue({OperationType::ChangeName, 0, 0, 0, name, std::move(callback)});
}

void TcbMsg::SendOpBlackList(std::uint8_t action, const std::string& targetStoreId) {
  Enqueue({OperationType::BlackList, action, 0, 0, targetStoreId, {}});
}

// --- Wire ----------------------------------------------------------------------------------------------------

std::string TcbMsg::UrlEncodeForStream(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Taken as unsigned, because a negative char shifted right would index kHex below its start.
    const auto c = static_cast<unsigned char>(ch);
    // These characters pass unchanged and a space becomes "+". Other bytes are escaped one at a
    // time with lower-case digits, so "画" in UTF-8 becomes %e7%94%bb and "~" becomes %7e.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '!' || c == '*' || c == '(' || c == ')') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

bool TcbMsg::WriteOperation(std::vector<std::uint8_t>& out, const TcbRequest& r) {
  const auto type = static_cast<std::uint8_t>(r.OperationType);
  // Checked before the first byte is written, so a refused operation leaves the buffer as it was
  // and BuildBatch can go on with the next one.
  if (!Known(type)) return false;
  out.push_back(type);
  switch (r.OperationType) {
  case OperationType::ChangeEquip:
    out.push_back(r.byteParam);
    WriteInt32(out, r.intParam1);
    break;
  case OperationType::InitName:
  case OperationType::ChangeName: WriteString(out, UrlEncodeForStream(r.strParam)); break;
  case OperationType::CostCreditViaShop:
  case OperationType::CostGoldViaShop:
  case OperationType::OpenChest:
    WriteInt32(out, r.intParam1);
    WriteInt32(out, r.intParam2);
    break;
  case OperationType::ChangeSex: out.push_back(r.byteParam); break;
  case OperationType::BlackList:
    out.push_back(r.byteParam);
    WriteString(out, UrlEncodeForStream(r.strParam));
    break;
  default: break; // the others carry no arguments
  }
  return true;
}

TcbMsg::Batch TcbMsg::BuildBatch(std::deque<TcbRequest>& queue, std::string_view deviceId, std::int32_t sendIndex,
                                 std::vector<std::uint8_t>& buffer) {
  // Layout of a batch: device id, send index, the operations in queue order, then the SendEnd
  // byte. The operations leave the queue here, so from now on only the returned batch holds them,
  // and the caller has to send, park or drop it.
  buffer.clear();
  WriteString(buffer, deviceId);
  WriteInt32(buffer, sendIndex);
  Batch batch;
  batch.index = sendIndex;
  // The type of a batch in which no operation awaits a reply; ApplyReply has nothing to apply for
  // it.
  batch.save.opType = static_cast<std::int32_t>(OperationType::SendReqireResponseData);
  while (!queue.empty()) {
    TcbRequest request = std::move(queue.front());
    queue.pop_front();
    if (!WriteOperation(buffer, request)) {
      // Only a damaged kept queue can hold one; it cannot be sent, and nothing waits on it.
      log::Error("TcbMsg: operation type {} cannot be written; dropped", static_cast<int>(request.OperationType));
      if (request.cb) request.cb(false);
      continue;
    }
    // Waiters are gathered from the whole batch, whether or not their operation awaits a reply,
    // and they share one answer when the batch ends.
    if (request.cb) batch.callbacks.push_back(std::move(request.cb));
    // An operation that awaits a reply closes its batch, because the batch has a single type and
    // gets a single reply. With three purchases and a sync queued, one batch carries the four and
    // is typed as the sync; what follows waits for the next batch.
    if (AwaitsReply(request.OperationType)) {
      batch.save.opType = static_cast<std::int32_t>(request.OperationType);
      break;
    }
    // Tested after writing, so a batch may pass the limit by its last operation, and an operation
    // larger than the limit still goes out.
    if (buffer.size() > kBatchBytes) break;
  }
  buffer.push_back(static_cast<std::uint8_t>(OperationType::SendEnd));
  batch.save.data = base64::Encode(buffer);
  return batch;
}

TcbMsg::Result TcbMsg::ReadResult(std::string_view json) {
  Result result;
  CloudReply reply;
  std::string error;
  if (json.empty() || !reply.Parse(std::string(json), error)) return result;
  std::string code;
  if (reply.Text("ResultCode", code)) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
    // A code that is not a decimal integer is no known answer.
    result.code = ec == std::errc() && end == code.data() + code.size() && !code.empty() ? value : -1;
  }
  reply.Text("Message", result.message);
  reply.Text("Data", result.data);
  return result;
}

bool TcbMsg::ApplyReply(std::int32_t batchType, std::string_view data, std::string& error, bool& nameAccepted) {
  // Stays true for everything but a name change, so the waiters of other batches hear true once
  // the reply has been applied.
  nameAccepted = true;
  const auto type = static_cast<OperationType>(batchType);
  if (type != OperationType::AddCreditViaAd && type != OperationType::AddGoldViaAd && type != OperationType::OpenChest &&
      type != OperationType::SyncPInfo && type != OperationType::GetChangeNameCard && type != OperationType::ChangeName)
    return true; // nothing to apply
  // The reply is wrapped twice: data is a JSON object whose S is itself JSON text, so it is parsed
  // once here and S again in each case.
  BaseResponseData base;
  if (!ReadRecord(data, base, error)) return false;
  PlayerData& p = TcbData::myPlayerData;
  switch (type) {
  case OperationType::AddCreditViaAd: {
    AddCreditViaViewAdInfo info;
    if (!ReadRecord(base.S, info, error)) return false;
    // The reply is read completely before the player record changes. A failed read can therefore
    // be tried again on the resent batch without adding the reward twice.
    p.ReadAds = info.ReadAds;
    p.Credit = std::clamp(SaturatingAdd(p.Credit, info.Add), kMinCreditAfterAd, kMaxCreditAfterAd);
    TcbData::LastAdvertGrant = info.Add;
    return true;
  }
  case OperationType::AddGoldViaAd: {
    AddGoldViaViewAdInfo info;
    if (!ReadRecord(base.S, info, error)) return false;
    p.ReadAds = info.ReadAds;
    p.Gold = SaturatingAdd(p.Gold, info.Add);
    TcbData::LastAdvertGrant = info.Add;
    return true;
  }
  case OperationType::OpenChest: {
    std::vector<GainItemInfo> gains;
    json::Json list;
    if (!json::Parse(base.S, list, error)) return false;
    if (!list.is_array()) {
      error = "the chest reply is not a list";
      return false;
    }
    // The gains are collected first and granted only when the whole list has been read; a bad
    // third entry must not leave the first two granted, since the resent batch would grant them
    // again.
    for (const auto& entry : list) {
      GainItemInfo gain;
      if (!json::FromJson(entry, gain, error)) return false;
      gains.push_back(gain);
    }
    for (const GainItemInfo& gain : gains) TcbData::GainItem(gain);
    return true;
  }
  case OperationType::SyncPInfo: {
    // Read through CloudReply: the item table's code units include lone surrogates.
    CloudReply record;
    SyncedPlayerData synced;
    if (!record.Parse(base.S, error) || !json::FromJson(record.Root(), synced, error)) return false;
    // The record's wardrobe, when the reply carries it: a purchase or a dressing the backend refused is undone.
    TcbUtil::EquipMap equip;
    std::map<std::int32_t, std::int32_t> items;
    const bool hasWardrobe = record.Has("Equip") || record.Has("Items");
    // The wardrobe is read into locals before the first field is copied, so an unreadable one
    // leaves the record untouched.
    if (hasWardrobe && !TcbUtil::ReadWardrobe(record, equip, items, error)) return false;
    p.FeedBack = synced.FeedBack;
    p.Credit = synced.Credit;
    // Changes made after this batch left are not in the reply yet: what they changed stays as shown, and a later
    // sync brings the backend's word on them.
    if (!(Instance && Instance->HoldsLocalChanges())) {
      p.Gold = synced.Gold;
      if (hasWardrobe) {
        p.Equip = std::move(equip);
        p.Items = std::move(items);
      }
    }
    p.Achievement = synced.Achievement;
    p.Daily = synced.Daily;
    // Raised after the fields are in place, so listeners read the synced record.
    TcbData::TriggerSync();
    log::Info("收到后端同比金币{}", p.Gold);
    return true;
  }
  case OperationType::GetChangeNameCard: {
    GetChangeNameCardResponse card;
    if (!ReadRecord(base.S, card, error)) return false;
    auto& count = p.Items[card.itemId];
    count = SaturatingAdd(count, 1);
    return true;
  }
  case OperationType::ChangeName: {
    ChangeNameResponse answer;
    if (!ReadRecord(base.S, answer, error)) return false;
    // A refused name is still a reply that was read and applied: the function returns true, the
    // batch is finished, and the refusal reaches the waiters through nameAccepted.
    nameAccepted = answer.Suc;
    if (answer.Suc) {
      p.Name = answer.NewName;
      p.ReadAds = 0;
    } else if (ErrorDialog* dialog = SceneDialog()) {
      dialog->Show(answer.Msg, "确定", "", [](bool) {});
    }
    return true;
  }
  default: return true;
  }
}

bool TcbMsg::HoldsLocalChanges() const {
  const auto local = [](const TcbRequest& r) {
    switch (r.OperationType) {
    case OperationType::ChangeEquip:
    case OperationType::CostCreditViaShop:
    case OperationType::CostGoldViaShop:
    case OperationType::ChangeSex: return true;
    default: return false;
    }
  };
  // Only the queue is searched. A sync is the last operation of its batch, so whatever travelled
  // with it was made earlier and is not a later change.
  return std::any_of(reqLists_.begin(), reqLists_.end(), local);
}

// --- Life cycle and tick -------------------------------------------------------------------------------------

double TcbMsg::Now() { return Engine::Current().Time().realtime; }

void TcbMsg::Awake() {
  Instance = this;
  // Gives TcbUtil a way to queue the first name. OnDestroy takes it away again, provided this
  // object is still the current instance.
  TcbUtil::initNameQueue = [](const std::string& name) { SendInitName(name); };
}

void TcbMsg::OnEnable() {
  // Memory is emptied first because Restore appends to the queue; without this, operations left
  // from before a disable would be queued twice.
  reqLists_.clear();
  sendingReq_.reset();
  resendData_.reset();
  sendIndex_ = 0;
  lastUpdate_ = lastTokenFreshDate_ = Now();
  refreshViaExpired_ = false;
  halted_ = false;
  unreadable_ = 0;
  cachedStream_.clear();
  cachedStream_.reserve(102400);
  Restore();
}

void TcbMsg::OnDisable() {
  // What was in flight goes again after the next enable, from the kept state.
  if (sendingReq_) {
    resendData_ = std::move(sendingReq_->batch);
    sendingReq_.reset();
  }
  // Stored before the waiters are told, with the batch that was in flight now parked, so the next
  // enable reads back both the batch and the queue.
  Persist();
  AnswerWaiters();
}

void TcbMsg::OnDestroy() {
  if (Instance == this) {
    Instance = nullptr;
    TcbUtil::initNameQueue = nullptr;
  }
  AnswerWaiters();
}

void TcbMsg::AnswerWaiters() {
  // The operations stay kept for the next enable or run; their waiters in this one are told now.
  if (resendData_) Answer(resendData_->callbacks, false);
  if (sendingReq_) Answer(sendingReq_->batch.callbacks, false);
  // Each callback is taken out before it is called, so OnDestroy following OnDisable does not
  // answer it a second time.
  for (TcbRequest& request : reqLists_)
    if (request.cb) std::exchange(request.cb, nullptr)(false);
}

void TcbMsg::Update() {
  const double now = Now();
  // Runs on its own clock, ahead of the send checks, so the token is renewed while the stream is
  // idle or halted too. The result is not awaited.
  if (now - lastTokenFreshDate_ >= kTokenRefreshSeconds) {
    if (TcbUtil::App) (void)TcbUtil::App->RefreshAccessToken();
    lastTokenFreshDate_ = now;
  }
  // lastUpdate_ also serves as the retry delay: SendRoutine moves it into the future, and this
  // test then holds back sending until the delay is over.
  if (now - lastUpdate_ < interval) return;
  lastUpdate_ = now;
  // Nothing goes out before the cloud sign-in, nor after a server error ended the game.
  if (halted_ || !TcbUtil::App || !TcbData::UserInfo) return;
  // One batch at a time, in order: a parked batch goes before anything new, and the queue is
  // touched only when no batch is parked or in flight. A resent batch keeps its bytes and its
  // index.
  if (resendData_) {
    Batch batch = std::move(*resendData_);
    resendData_.reset();
    Launch(std::move(batch));
  } else if (sendingReq_) {
    if (now - sendingReq_->start >= kTimeoutSeconds) {
      log::Warning("TcbMsg: batch {} unanswered after {} s; sending it again", sendingReq_->batch.index, kTimeoutSeconds);
      // The old routine is stopped before the batch moves on, so a late answer to the first call
      // is not applied alongside the second.
      StopRoutine(sendingReq_->routine);
      Batch batch = std::move(sendingReq_->batch);
      sendingReq_.reset();
      Launch(std::move(batch));
    }
  } else if (!reqLists_.empty()) {
    Batch batch = BuildBatch(reqLists_, DeviceUniqueIdentifier(), sendIndex_, cachedStream_);
    // Raised before Launch stores the state, so the kept "next" is already past this batch and a
    // restart does not give its index to another one.
    ++sendIndex_;
    unreadable_ = 0;
    Launch(std::move(batch));
  }
}

void TcbMsg::Launch(Batch batch) {
  sendingReq_.emplace();
  sendingReq_->start = Now();
  sendingReq_->batch = std::move(batch);
  // A new number for each launch, resends included; SendRoutine compares it after each wait to
  // tell whether the batch in flight is still its own.
  sendingReq_->generation = ++generation_;
  // Stored before the call starts: the operations have left the queue, and if the process ended
  // now the kept batch would be their only copy.
  Persist();
  sendingReq_->routine = StartRoutine(SendRoutine(generation_));
}

void TcbMsg::Park() {
  if (!sendingReq_) return;
  // Moves the batch back to wait for the next send in Update. Its callbacks stay with it, so the
  // waiters are not answered yet.
  resendData_ = std::move(sendingReq_->batch);
  sendingReq_.reset();
  Persist();
}

void TcbMsg::Drop(const char* why) {
  if (!sendingReq_) return;
  log::Error("TcbMsg: batch {} (type {}) dropped: {}", sendingReq_->batch.index, sendingReq_->batch.save.opType, why);
  std::vector<OperationCallback> callbacks = std::move(sendingReq_->batch.callbacks);
  sendingReq_.reset();
  Persist();
  Answer(callbacks, false);
}

void TcbMsg::Finish(bool nameAccepted) {
  // The batch is cleared and the state stored before the callbacks run, so a callback that queues
  // an operation finds the stream idle, and a restart does not send the finished batch again.
  std::vector<OperationCallback> callbacks = std::move(sendingReq_->batch.callbacks);
  sendingReq_.reset();
  Persist();
  Answer(callbacks, nameAccepted);
}

void TcbMsg::CountUnreadable(const std::string& why) {
  log::Warning("TcbMsg: unreadable answer to batch {}: {}", sendingReq_->batch.index, why);
  // The batch stays in flight, so the time-out sends it again; the backend answers a resent batch from its record
  // of the first, so an answer that never reads is given up after a few tries.
  if (++unreadable_ >= kUnreadableReplies) Drop("its answer could not be read");
}

Routine TcbMsg::SendRoutine(std::uint64_t generation) {
  json::Json argument = json::Json::object();
  argument["data"] = sendingReq_->batch.save.data;
  argument["opType"] = sendingReq_->batch.save.opType;
  argument["cb"] = nullptr;
  Async<cloud::CloudFunctionResult> call = TcbUtil::App->CallFunction("cl_operation", argument);
  co_await call;
  if (!sendingReq_ || sendingReq_->generation != generation) co_return; // replaced meanwhile
  if (!call.IsCompleted()) {
    log::Warning("TcbMsg: cl_operation failed: {}", call.IsCanceled() ? "canceled" : call.Error());
    Park();
    co_return;
  }
  const cloud::CloudFunctionResult& result = call.Result();
  // An expired token is refreshed and the batch parked for the next tick, whatever the refresh
  // brought. A malformed batch is dropped, since a resend would carry the same bytes. Other errors
  // park it for a longer wait.
  if (!result.Ok()) {
    if (ContainsTokenExpired(result.code)) {
      Async<std::optional<cloud::CloudAuthState>> refresh = TcbUtil::App->RefreshAccessToken();
      co_await refresh;
      if (!sendingReq_ || sendingReq_->generation != generation) co_return;
      refreshViaExpired_ = true;
      Park();
    } else if (result.code == "INVALID_ARGUMENT") {
      log::Error("TcbMsg: cl_operation refused the batch: {} {}", result.code, result.message);
      Drop("the backend refused it as malformed");
    } else {
      // The queue is kept: the changes are already shown to the player. The batch waits and goes again.
      log::Error("TcbMsg: cl_operation error {} {}; retrying in {} s", result.code, result.message, kRetrySeconds);
      Park();
      // Update sends once now - lastUpdate_ reaches interval, so subtracting interval here makes
      // the wait exactly kRetrySeconds.
      lastUpdate_ = Now() + kRetrySeconds - interval;
    }
    co_return;
  }
  const Result answer = ReadResult(result.json);
  if (answer.code == 0) {
    std::string error;
    bool nameAccepted = true;
    if (!ApplyReply(sendingReq_->batch.save.opType, answer.data, error, nameAccepted)) {
      CountUnreadable(error);
      co_return;
    }
    // batch 1193 ends here only after the reply was applied, so the waiters see the changed player
    // record.
    Finish(nameAccepted);
  } else if (answer.code == 1 && answer.message.find("xTimeoutxx[") != std::string::npos) {
    double seconds = 0;
    if (!RateLimitSeconds(answer.message, seconds)) {
      CountUnreadable("the rate-limit delay is not a number");
      co_return;
    }
    Park();
    // A delay of 12.5 holds the batch for 12.7 s; the extra 0.2 keeps the resend from arriving
    // right on the edge of the limit.
    lastUpdate_ = Now() + seconds + 0.2 - interval;
    log::Info("频率太空 被挡回来了 remain:{}", seconds);
  } else if (answer.code == 1) {
    log::Error(" server error: {}", answer.message);
    if (ErrorDialog* dialog = SceneDialog()) {
      dialog->Show(answer.message, ErrorDialog::kQuitCaption, "", [](bool) { Engine::Current().Quit(); });
      dialog->MarkAsGameEnd();
    }
    // The queue is kept for the next run; this run sends nothing more.
    halted_ = true;
    Drop("server error");
  } else {
    Drop("unknown result code");
  }
}

// --- Kept state ----------------------------------------------------------------------------------------------

void TcbMsg::Persist() {
  json::Json state = json::Json::object();
  state["next"] = sendIndex_;
  // At most one of the two is set. A batch in flight is stored just like a parked one, because
  // after a restart its answer can no longer arrive and it has to go again.
  const Batch* batch = sendingReq_ ? &sendingReq_->batch : resendData_ ? &*resendData_ : nullptr;
  if (batch) {
    json::Json b = json::Json::object();
    b["data"] = batch->save.data;
    b["opType"] = batch->save.opType;
    b["index"] = batch->index;
    state["batch"] = std::move(b);
  } else {
    state["batch"] = nullptr;
  }
  json::Json ops = json::Json::array();
  for (const TcbRequest& request : reqLists_) ops.push_back(OperationJson(request));
  state["ops"] = std::move(ops);
  SettingsStore& store = SettingsStore::Current();
  // Batch, queue and next index share one key and are replaced together, so an operation is not
  // stored both in the batch and in the queue.
  store.SetString(kStoreKey, json::Dump(state));
  store.Save();
}

void TcbMsg::Restore() {
  SettingsStore& store = SettingsStore::Current();
  if (!store.HasKey(kStoreKey)) return;
  json::Json state;
  std::string error;
  if (!json::Parse(store.GetString(kStoreKey), state, error) || !state.is_object()) {
    log::Error("TcbMsg: the kept operations are unreadable ({}); starting empty", error);
    return;
  }
  if (const auto next = state.find("next"); next != state.end() && next->is_number_integer())
    sendIndex_ = std::max<std::int64_t>(0, std::min<std::int64_t>(next->get<std::int64_t>(), INT32_MAX));
  if (const auto b = state.find("batch"); b != state.end() && b->is_object()) {
    Batch batch;
    try {
      batch.save.data = b->at("data").get<std::string>();
      batch.save.opType = b->at("opType").get<std::int32_t>();
      batch.index = b->at("index").get<std::int32_t>();
      // Assigned only after the three fields have been read, so a half-read batch is not sent.
      resendData_ = std::move(batch);
    } catch (const std::exception&) {
      log::Error("TcbMsg: the kept batch is unreadable; dropped");
    }
  }
  if (const auto ops = state.find("ops"); ops != state.end() && ops->is_array()) {
    for (const auto& entry : *ops) {
      TcbRequest request;
      // Entries are judged one by one: a damaged one is skipped, and the rest keep their order.
      if (OperationFromJson(entry, request)) reqLists_.push_back(std::move(request));
      else log::Error("TcbMsg: a kept operation is unreadable; dropped");
    }
  }
  if (resendData_ || !reqLists_.empty())
    log::Info("TcbMsg: {} kept operations{} to send", reqLists_.size(), resendData_ ? " and a batch" : "");
}

} // namespace qb
