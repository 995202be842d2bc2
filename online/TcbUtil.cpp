// Sign-in with a ticket, the player record from cl_getInitData, and the item-table decoder.
#include "online/TcbUtil.h"

#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/CloudReply.h"
#include "online/DeviceIdentifier.h"
#include "online/ParseDecimal.h"
#include "online/TcbData.h"
#include "platform/cloud/HttpCloudClient.h"
#include "platform/crypto/Digest.h"
#include "platform/json/JsonRecord.h"
#include "room/UserInfo.h"
#include "shell/DrawGameSettings.h"

#include <fmt/chrono.h>

#include <limits>
#include <stdexcept>

namespace qb {

namespace {

// Logs why the attempt fails and fails it.
[[noreturn]] void Fail(const std::string& what) {
  // The exception passes up through FillPlayerData and fails the LoginWithTicket task, so a
  // malformed reply ends differently from a refusal, which returns false.
  log::Warning("cl_getInitData: {}", what);
  throw std::runtime_error("cl_getInitData: " + what);
}

std::string RequireText(const CloudReply& reply, const char* key) {
  std::string text;
  if (!reply.Text(key, text)) Fail(fmt::format("missing \"{}\"", key));
  return text;
}

// The type argument sets the accepted range, so a value too large for the field fails the sign-in
// instead of being cut down to fit.
template <class I> I RequireDecimal(const CloudReply& reply, const char* key) {
  I value{};
  if (!ParseDecimal(RequireText(reply, key), value)) Fail(fmt::format("\"{}\" is not a decimal integer in range", key));
  return value;
}

json::Json RequireJson(const CloudReply& reply, const char* key) {
  json::Json value;
  std::string error;
  if (!reply.Value(key, value, error)) Fail(fmt::format("\"{}\" is not readable JSON ({})", key, error));
  return value;
}

// The record is built in a local and returned only when it reads completely, so a failing section
// never half-fills the caller's field.
template <class T> T RequireRecord(const CloudReply& reply, const char* key) {
  T record;
  std::string error;
  if (!json::FromJson(RequireJson(reply, key), record, error)) Fail(fmt::format("\"{}\": {}", key, error));
  return record;
}

bool Int32Value(const json::Json& v, std::int32_t& out) {
  // Non-negative numbers are held unsigned: read as signed, 2^64 - 1 would pass for -1.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // The comparison is made while the value is still 64 bits wide: 2147483647 passes, 2147483648
    // is refused, and the cast below then loses nothing.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(n);
    return true;
  }
  // This test also holds for unsigned numbers, so it has to follow the unsigned branch; what
  // reaches it is in practice negative, down to -2147483648.
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(n);
    return true;
  }
  // Decimal text is accepted as well as a number, so "205" and 205 read alike; a fraction, a
  // boolean or null gives false.
  return v.is_string() && ParseDecimal(v.get_ref<const std::string&>(), out);
}

// One entry that is not a string fails the whole sign-in rather than being skipped; an empty array
// is valid and gives an empty list.
std::vector<std::string> ReadBlackList(const json::Json& list) {
  if (!list.is_array()) Fail("\"BlackList\" is not an array");
  std::vector<std::string> ids;
  for (const auto& id : list) {
    if (!id.is_string()) Fail("\"BlackList\" holds a value that is not a string");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

} // namespace

void TcbUtil::Init() {
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  if (!settings) {
    // App stays null on this path, and LoginWithTicket then throws on its first check.
    log::Error("TcbUtil.Init: no settings; the cloud client is not created");
    return;
  }
  Init(std::make_unique<cloud::HttpCloudClient>(settings->tcbURL()), settings->EnvID());
}

void TcbUtil::Init(std::unique_ptr<cloud::CloudClient> client, std::string envId) {
  // The assignment destroys any earlier client, so nothing may still be using it when Init runs
  // again.
  App = std::move(client);
  App->Init(std::move(envId), kRequestTimeoutMs);
}

std::string TcbUtil::BaseUrl() {
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  return settings ? settings->tcbURL() : std::string();
}

std::int64_t TcbUtil::GetTimeStamp(std::chrono::system_clock::time_point utc) {
  // duration_cast truncates toward zero, also before 1970.
  return std::chrono::duration_cast<std::chrono::seconds>(utc - std::chrono::system_clock::time_point{}).count();
}

std::string TcbUtil::ComputeContentMd5(std::span<const std::uint8_t> bytes) { return crypto::ToLowerHex(crypto::Md5(bytes)); }
std::string TcbUtil::ComputeContentMd5(std::string_view bytes) { return crypto::Md5Hex(bytes); }

bool TcbUtil::ReadWardrobe(const CloudReply& reply, EquipMap& equip, std::map<std::int32_t, std::int32_t>& items,
                           std::string& error) {
  json::Json worn;
  if (!reply.Value("Equip", worn, error) || !worn.is_object()) {
    error = "\"Equip\" is not an object";
    return false;
  }
  // Both parts are decoded into locals and moved out at the very end, so an unreadable "Items"
  // also leaves the caller's equip untouched.
  EquipMap bySex;
  for (auto sex = worn.begin(); sex != worn.end(); ++sex) {
    std::int32_t sexKey = 0;
    if (!ParseDecimal(sex.key(), sexKey) || !sex.value().is_object()) {
      error = "\"Equip\" has a malformed sex entry";
      return false;
    }
    // Indexing creates the entry even when the sex has no body parts, so an empty object is kept
    // as an empty map. {"1":{"3":"205"}} becomes bySex[1][3] = 205.
    auto& parts = bySex[sexKey];
    for (auto part = sex.value().begin(); part != sex.value().end(); ++part) {
      std::int32_t partKey = 0;
      std::int32_t item = 0;
      if (!ParseDecimal(part.key(), partKey) || !Int32Value(part.value(), item)) {
        error = "\"Equip\" has a malformed body-part entry";
        return false;
      }
      parts[partKey] = item;
    }
  }
  std::u16string itemText;
  // The text is taken as UTF-16 because the decoder's first step works on UTF-16 code units.
  if (!reply.Utf16Text("Items", itemText)) {
    error = "missing \"Items\"";
    return false;
  }
  std::map<std::int32_t, std::int32_t> owned;
  if (!DecodeItemTable(itemText, owned)) {
    error = "\"Items\" is not a readable item table";
    return false;
  }
  equip = std::move(bySex);
  items = std::move(owned);
  return true;
}

void TcbUtil::FillPlayerData(const CloudReply& reply) {
  // The fields are written straight into the shared record in this order, so a failure midway
  // keeps those already assigned; the record counts as loaded only once LoginWithTicket returns
  // true.
  PlayerData& p = TcbData::myPlayerData;
  p.Name = RequireText(reply, "Name");
  p.ReadAds = RequireDecimal<std::int32_t>(reply, "ReadAds");
  p.Credit = RequireDecimal<std::int32_t>(reply, "Credit");
  p.Gold = RequireDecimal<std::int32_t>(reply, "Gold");
  p.Sex = RequireDecimal<std::uint8_t>(reply, "Sex");
  p.City = RequireText(reply, "City");
  // Only absence means 0; a value that is present but malformed still fails the sign-in.
  p.ChatForbidden = reply.Has("ChatForbidden") ? RequireDecimal<std::int64_t>(reply, "ChatForbidden") : 0;
  p.Daily = RequireRecord<PlayerDailyData>(reply, "Daily");
  if (std::string error; !ReadWardrobe(reply, p.Equip, p.Items, error)) Fail(error);
  p.Achievement = RequireRecord<AchievementInfo>(reply, "Achievement");
  p.FeedBack = RequireRecord<FeedBackInfo>(reply, "FeedBack");
  p.BlackList = ReadBlackList(RequireJson(reply, "BlackList"));
  TcbData::CustomDataConfig = RequireRecord<qb::CustomDataConfig>(reply, "CustomDataConfig");
  p.ZeltId = RequireText(reply, "zeltId");
}

// The strings are taken by value because the coroutine still uses them after its first suspension,
// when a caller's temporaries would be gone.
Task<bool> TcbUtil::LoginWithTicket(std::string ticket, std::string token) {
  log::Info("  begien   LoginWithTicket");
  if (!App) throw std::runtime_error("LoginWithTicket before TcbUtil.Init");

  Async<std::optional<cloud::CloudAuthState>> signIn = App->SignInWithTicket(ticket);
  co_await signIn;
  // Being resumed does not mean success: the call may have failed or been canceled, so Result is
  // read only after this check.
  if (!signIn.IsCompleted()) {
    log::Warning("cloud sign-in did not complete: {}", signIn.IsCanceled() ? "canceled" : signIn.Error());
    throw std::runtime_error("cloud sign-in did not complete");
  }
  if (!signIn.Result()) {
    log::Info("  SignInWithTicketAsync fialed");
    co_return false;
  }

  Async<std::optional<cloud::CloudUser>> user = App->GetUser();
  co_await user;
  if (!user.IsCompleted()) {
    log::Warning("reading the cloud user did not complete: {}", user.IsCanceled() ? "canceled" : user.Error());
    throw std::runtime_error("reading the cloud user did not complete");
  }
  // The user is tested before its uuid, since an empty result must not be dereferenced.
  if (!user.Result() || !user.Result()->uuid) {
    log::Info("  uuid is null!");
    co_return false;
  }
  // This runs before the player record is requested, so the user info stays recorded even if
  // cl_getInitData is then refused or fails.
  TcbData::RecordUserInfo(*user.Result(), *signIn.Result(), ticket, token);

  json::Json argument = json::Json::object();
  argument["device"] = DeviceUniqueIdentifier();
  // The time is UTC, and flooring to whole seconds keeps %S from printing a fraction such as
  // 09.123456.
  argument["date"] = fmt::format("{:%Y-%m-%d %H:%M:%S}",
                                 std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  Async<cloud::CloudFunctionResult> call = App->CallFunction("cl_getInitData", argument);
  co_await call;
  if (!call.IsCompleted()) {
    log::Warning("cl_getInitData did not complete: {}", call.IsCanceled() ? "canceled" : call.Error());
    throw std::runtime_error("cl_getInitData did not complete");
  }
  const cloud::CloudFunctionResult& result = call.Result();
  CloudReply reply;
  // A refused call or an empty result leaves this default in place, so both reach the nonzero
  // check below and return false instead of throwing.
  std::string code = "-1";
  if (!result.Ok()) {
    log::Warning("cl_getInitData refused: {} {}", result.code, result.message);
  } else if (!result.json.empty()) {
    std::string error;
    if (!reply.Parse(result.json, error)) Fail("unreadable result: " + error);
    reply.Text("code", code);
  }
  std::int32_t resCode = 0;
  // Text that is no number throws, while a readable nonzero code such as "-1" is an ordinary
  // refusal.
  if (!ParseDecimal(code, resCode)) Fail("\"code\" is not a decimal int32");
  if (resCode != 0) {
    log::Info("  resCode{}", code);
    co_return false;
  }
  FillPlayerData(reply);
  // There is no development editor in this build, so an empty name always asks the server to take the local one:
  // once, for the attempt that succeeded (a failed attempt is retried and must not have queued it).
  if (TcbData::myPlayerData.Name.empty() && !UserInfo::userCustomName.empty() && initNameQueue)
    initNameQueue(UserInfo::userCustomName);
  log::Info("初始化账号数据成功");
  // Whole seconds are scaled to milliseconds, so the value is always a multiple of 1000; it is set
  // last, so a failed attempt leaves it alone.
  TcbData::BeginTimeStamp = static_cast<std::uint64_t>(GetTimeStamp(std::chrono::system_clock::now())) * 1000;
  co_return true;
}

} // namespace qb
