// The room and word-dictionary cloud functions: the identity pre-check, the call, and the reading of "suc", the
// message and each operation's values.
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/CloudReply.h"
#include "online/DeviceIdentifier.h"
#include "online/GameOptional.h"
#include "online/ParseDecimal.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "shell/DrawGameSettings.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace qb {

namespace {

// Writes one text to the log and to the exception, so both name the same cloud function. A call or
// reply that cannot be used leaves the operation as this exception, whereas a refusal by the cloud
// comes back as an ordinary response with suc false and a message.
[[noreturn]] void Fail(std::string_view function, const std::string& what) {
  log::Warning("{}: {}", function, what);
  throw std::runtime_error(fmt::format("{}: {}", function, what));
}

// The signed-in user's unique id, or none (logged). Before the cloud client exists nobody is signed in.
Task<std::optional<std::string>> SignedInUuid() {
  // This test also covers Call, which uses App without looking. Every operation that goes through
  // Call must therefore await this function first and stop when it gives none.
  if (!TcbUtil::App) {
    log::Info("  uuid is null!");
    co_return std::nullopt;
  }
  Async<std::optional<cloud::CloudUser>> user = TcbUtil::App->GetUser();
  co_await user;
  // The end of the wait does not mean success. A canceled or failed lookup throws, so that it is
  // not mistaken for "nobody signed in", which callers answer with kNoIdentityText.
  if (!user.IsCompleted())
    throw std::runtime_error("reading the cloud user did not complete: " + (user.IsCanceled() ? "canceled" : user.Error()));
  // Both a missing user and a user without a uuid count as not signed in. An empty uuid text would
  // still count as present.
  if (!user.Result() || !user.Result()->uuid) {
    log::Info("  uuid is null!");
    co_return std::nullopt;
  }
  co_return *user.Result()->uuid;
}

// What every call gives: the granted flag, the message, and the reply when granted.
struct Outcome {
  // Stays false unless the reply's "suc" reads "true" in some letter case.
  bool suc = false;
  // Filled only when the call was not granted; a granted call leaves it empty.
  std::string msg;
  // Set exactly when suc is true, which is why the operations test this before reading any value.
  std::optional<CloudReply> reply;
};

// The four-iterator form of equal also compares lengths, so "tru" does not match "true". The casts
// are needed because tolower is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Ends in one of three ways: it throws, it gives suc false with a message, or it gives suc true
// with the parsed reply. The function name, argument and fallback text are held by value so they
// survive the suspension. messageKey is a bare pointer, so it must outlive the call; the callers
// pass literals.
Task<Outcome> Call(std::string function, std::optional<json::Json> argument, const char* messageKey,
                   std::string noDataText) {
  Async<cloud::CloudFunctionResult> call =
      argument ? TcbUtil::App->CallFunction(function, *argument) : TcbUtil::App->CallFunction(function);
  co_await call;
  if (!call.IsCompleted()) Fail(function, call.IsCanceled() ? "the call was canceled" : "the call failed: " + call.Error());
  const cloud::CloudFunctionResult& result = call.Result();
  Outcome out;
  // A refusal and an empty result both give the caller's fallback text, but only the refusal is
  // logged. This must come before Parse, since an empty result would otherwise be handled as an
  // unreadable one.
  if (!result.Ok() || result.json.empty()) {
    if (!result.Ok()) log::Warning("{}: refused by the cloud: {}", function, result.code);
    out.msg = std::move(noDataText);
    co_return out;
  }
  CloudReply reply;
  std::string error;
  if (!reply.Parse(result.json, error)) Fail(function, "unreadable result: " + error);
  std::string suc;
  // A reply without "suc" keeps the false default and is treated as a refusal. "True" grants the
  // call and "FALSE" refuses it, while a text such as "1" throws.
  if (reply.Text("suc", suc)) {
    if (EqualsIgnoringCase(suc, "true")) out.suc = true;
    else if (!EqualsIgnoringCase(suc, "false")) Fail(function, "\"suc\" is neither true nor false");
  }
  if (!out.suc) {
    reply.Text(messageKey, out.msg); // missing or null: empty
    co_return out;
  }
  out.reply = std::move(reply);
  co_return out;
}

// For values that a granted reply must carry. Unlike the message in Call, which may be absent, a
// key that gives no text here ends the operation.
std::string RequireText(std::string_view function, const CloudReply& reply, const char* key) {
  std::string text;
  if (!reply.Text(key, text)) Fail(function, fmt::format("missing \"{}\"", key));
  return text;
}

// The default applies only to an absent key. With a default of 0, a missing key gives 0, but a key
// holding "abc" still throws.
std::int32_t RequireInt32(std::string_view function, const CloudReply& reply, const char* key,
                          std::optional<std::int32_t> whenMissing = std::nullopt) {
  if (whenMissing && !reply.Has(key)) return *whenMissing;
  std::int32_t value = 0;
  if (!ParseDecimal(RequireText(function, reply, key), value))
    Fail(function, fmt::format("\"{}\" is not a decimal int32", key));
  return value;
}

// A JSON value that may come as JSON or as text holding JSON; `whenMissing` stands in for an absent key.
json::Json RequireJson(std::string_view function, const CloudReply& reply, const char* key, const char* whenMissing) {
  json::Json value;
  std::string error;
  if (!reply.Has(key)) {
    // The outcome of this parse is not looked at, so whenMissing must itself be valid JSON, as the
    // "[]" and "{}" passed by the callers are.
    json::Parse(whenMissing, value, error);
    return value;
  }
  if (!reply.Value(key, value, error)) Fail(function, fmt::format("\"{}\" is not readable JSON ({})", key, error));
  return value;
}

// A reply without the list gives an empty vector, not an error. A single unreadable element
// throws, so callers get the whole list or nothing.
std::vector<UploadWordDictInfo> ReadDicts(std::string_view function, const CloudReply& reply) {
  const json::Json list = RequireJson(function, reply, "UploadedDicts", "[]");
  if (!list.is_array()) Fail(function, "\"UploadedDicts\" is not an array");
  std::vector<UploadWordDictInfo> dicts(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string error;
    if (!json::FromJson(list[i], dicts[i], error)) Fail(function, fmt::format("\"UploadedDicts\"[{}]: {}", i, error));
  }
  return dicts;
}

// Works for any response with ip and port members. Call it only with a granted reply, because both
// values are then mandatory and a missing one throws.
template <class Response> void ReadAddress(std::string_view function, const CloudReply& reply, Response& r) {
  r.ip = RequireText(function, reply, "ip");
  r.port = RequireInt32(function, reply, "port");
}

// Moves the message out of the outcome but leaves the reply in place, so the operation can go on
// to read its values from it.
template <class Response> void Take(Response& r, Outcome& o) {
  r.suc = o.suc;
  r.msg = std::move(o.msg);
}

} // namespace

Task<CreateRoomResponse> TcbUtil::CreateRoom(std::uint32_t maxPlayers, bool isPrivate, std::string customProperties) {
  CreateRoomResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  // Runs before the cloud is asked, so the settings are handed over even when the room is then
  // refused. maxPlayers, isPrivate and customProperties go only to this hook; the cloud argument
  // carries just the device and the date.
  if (storeCreateRoomSetting) {
    const DrawGameSettings* settings = DrawGameSettings::Setting();
    // Without settings the password is passed as 0. The player count is capped before the cast, so
    // 3000000000 becomes 2147483647 instead of turning negative.
    storeCreateRoomSetting(isPrivate, settings ? settings->roomPassword : 0,
                           static_cast<std::int32_t>(std::min<std::uint32_t>(maxPlayers, INT32_MAX)), customProperties);
  }
  json::Json argument = json::Json::object();
  argument["device"] = DeviceUniqueIdentifier();
  // The clock's time is formatted as UTC, not local time. Rounding down to whole seconds keeps a
  // fraction out of the seconds field.
  argument["date"] = fmt::format("{:%Y-%m-%d %H:%M:%S}",
                                 std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  Task<Outcome> call = Call("cl_createRoom_uos", std::move(argument), "msg", "获取房间信息失败，请重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (o.reply) ReadAddress("cl_createRoom_uos", *o.reply, r);
  co_return r;
}

Task<SearchRoomResponse> TcbUtil::SearchRoom(std::string roomId) {
  SearchRoomResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  argument["roomId"] = roomId;
  // The text with the room id appears only when the cloud refuses the call or returns nothing. If
  // it answers with suc false, its own "msg" is used, even when that is empty.
  Task<Outcome> call = Call("cl_roomSearchV2", std::move(argument), "msg", "没有找到房间" + roomId);
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (o.reply) ReadAddress("cl_roomSearchV2", *o.reply, r);
  co_return r;
}

Task<RandomJoinResponse> TcbUtil::RandomJoinRoom() {
  RandomJoinResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  argument["cmd"] = "rjoin";
  Task<Outcome> call = Call("cl_roomRandomJoinV2", std::move(argument), "msg", "获取数据失败，请重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (o.reply) ReadAddress("cl_roomRandomJoinV2", *o.reply, r);
  co_return r;
}

Task<RoomListResponse> TcbUtil::RoomList(std::int32_t cursor) {
  RoomListResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  // The cursor and both filters are sent as decimal text, not as JSON numbers, so a cursor of 0
  // goes out as "0".
  argument["cursor"] = std::to_string(cursor);
  argument["statusFilter"] = std::to_string(GameOptional::statusFilter);
  argument["modeFilter"] = std::to_string(GameOptional::modeFilter);
  Task<Outcome> call = Call("cl_roomListV2", std::move(argument), "msg", "获取房间列表信息失败，请重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (!o.reply) co_return r;
  // Tested before RequireJson, which would put an empty object in place of an absent key. A
  // granted room list must have "rooms", unlike the dictionary lists, where absence means empty.
  if (!o.reply->Has("rooms")) Fail("cl_roomListV2", "missing \"rooms\"");
  const json::Json rooms = RequireJson("cl_roomListV2", *o.reply, "rooms", "{}");
  if (!rooms.is_object()) Fail("cl_roomListV2", "\"rooms\" is not an object");
  for (auto it = rooms.begin(); it != rooms.end(); ++it) {
    if (!it.value().is_string()) Fail("cl_roomListV2", "a room value is not a string");
    r.rooms.emplace_back(it.key(), it.value().get<std::string>());
  }
  r.nextCursor = RequireInt32("cl_roomListV2", *o.reply, "nextCursor");
  co_return r;
}

Task<SearchWDResponse> TcbUtil::SearchWD(std::string wdName, DictListCallback cb) {
  SearchWDResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  argument["wdName"] = wdName;
  Task<Outcome> call = Call("cl_searchCustomWordDict", std::move(argument), "msg", "搜索失败，请稍后重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (!o.reply) co_return r;
  const std::vector<UploadWordDictInfo> dicts = ReadDicts("cl_searchCustomWordDict", *o.reply);
  // The list reaches the caller only through this callback; the response has just suc and msg. The
  // callback is not run without an identity or after a refusal, and it may be left empty.
  if (cb) cb(dicts);
  co_return r;
}

Task<QueryCustomWordDictResponse> TcbUtil::QueryCustomWordDict(std::uint64_t timeStamp, std::int32_t withoutWords,
                                                               DictListCallback cb) {
  QueryCustomWordDictResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  argument["timeStamp"] = timeStamp;
  argument["withoutWords"] = withoutWords;
  // The message key is "Msg" here but "msg" in SearchWD and the room functions, so check it when
  // copying a call.
  Task<Outcome> call = Call("cl_queryCustomWordDict", std::move(argument), "Msg", "获取上传的词组失败，请稍后重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (!o.reply) co_return r;
  const std::vector<UploadWordDictInfo> dicts = ReadDicts("cl_queryCustomWordDict", *o.reply);
  if (cb) cb(dicts);
  co_return r;
}

Task<GetUploadedResponse> TcbUtil::GetUploadedDict(UploadedCallback cb) {
  GetUploadedResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  if (!co_await std::move(check)) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  Task<Outcome> call = Call("cl_getUploadedWordDict", std::nullopt, "Msg", "获取上传的词组失败，请稍后重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (!o.reply) co_return r;
  std::vector<UploadWordDictInfo> dicts = ReadDicts("cl_getUploadedWordDict", *o.reply);
  const json::Json extra = RequireJson("cl_getUploadedWordDict", *o.reply, "PassExtraData", "{}");
  if (!extra.is_object()) Fail("cl_getUploadedWordDict", "\"PassExtraData\" is not an object");
  std::vector<std::pair<std::string, std::int32_t>> pairs;
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    std::int32_t status = 0;
    // Dumping the integer and parsing it again adds the range check: 2147483648 is a JSON integer
    // but does not fit and throws. A value such as 3.0 fails the first test.
    if (!it.value().is_number_integer() || !ParseDecimal(it.value().dump(), status))
      Fail("cl_getUploadedWordDict", "a \"PassExtraData\" value is not an int32");
    pairs.emplace_back(it.key(), status);
  }
  if (cb) cb(std::move(dicts), pairs);
  co_return r;
}

Task<UploadCustomWordDictResponse> TcbUtil::UploadCustomWordDict(WordDictInfo wdi) {
  UploadCustomWordDictResponse r;
  Task<std::optional<std::string>> check = SignedInUuid();
  // The uuid is kept here because it is sent as UserId; the other operations only test that there
  // is one.
  const std::optional<std::string> uuid = co_await std::move(check);
  if (!uuid) {
    r.msg = kNoIdentityText;
    co_return r;
  }
  json::Json argument = json::Json::object();
  argument["Wdi"] = json::ToText(wdi);
  argument["UserId"] = *uuid;
  Task<Outcome> call = Call("cl_uploadCustomWordDict", std::move(argument), "Msg", "上传失败，请稍后重试");
  Outcome o = co_await std::move(call);
  Take(r, o);
  if (!o.reply) co_return r;
  // Take has left msg empty, because Call reads no message from a granted reply. An upload can
  // have one on success as well, so it is read here.
  o.reply->Text("Msg", r.msg);
  r.extraPassStatus = RequireInt32("cl_uploadCustomWordDict", *o.reply, "extraPassStatus", 0);
  co_return r;
}

void TcbUtil::ReportWD(std::string wdName, std::string reason) {
  // This function skips SignedInUuid, so it needs its own test of App. The call is then sent
  // without waiting, and its result is dropped.
  if (!App) {
    log::Error("ReportWD before TcbUtil.Init; not sent");
    return;
  }
  json::Json argument = json::Json::object();
  argument["wdName"] = std::move(wdName);
  argument["reason"] = std::move(reason);
  (void)App->CallFunction("cl_reportWordDict", argument);
}

} // namespace qb
