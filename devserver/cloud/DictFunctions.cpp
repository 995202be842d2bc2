// The word-dictionary cloud functions.
#include "devserver/cloud/DictFunctions.h"

#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/FunctionArguments.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "platform/json/JsonRecord.h"

#include <chrono>
#include <set>

namespace qb::devserver {

namespace {

// Turns the JSON arguments of the dictionary cloud functions into calls on the DictStore and its
// results into JSON replies. Register hands the handlers to the backend; they capture this object,
// which must live as long as the backend may call them. A handler first reads its arguments, then
// asks Ok() once for all of them, and only then touches the store. It passes the time from nowMs_
// with the call, because the store moves its reviews and weekly counters on by that time. DictJson
// gives a dictionary the same shape in every listing.
constexpr std::size_t kMaxWdiChars = 16384;

// Every character in the common CJK range the editor allows.
bool CommonHanzi(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = utf8::DecodeNext(text, pos);
    if (cp < 0x4E00 || cp > 0x9FBB) return false;
  }
  return true;
}

// Lengths are in UTF-16 units. Each character CommonHanzi accepts is one unit, so for a valid name
// the limit is also a count of characters: a word may have 1 to 6. The lower bound is needed here
// because CommonHanzi accepts an empty text.
bool ValidName(const std::string& text, std::size_t maxUnits) {
  const std::size_t n = utf8::Utf16Length(text);
  return n >= 1 && n <= maxUnits && CommonHanzi(text);
}

} // namespace

json::Json DictFunctions::DictJson(const StoredDict& d, bool withWords) const {
  json::Json j = json::Json::object();
  j["Status"] = d.status;
  j["TimeStamp"] = d.timeStamp;
  j["TypeName"] = d.typeName;
  j["DictName"] = d.name;
  j["_id"] = d.recordId;
  j["userId"] = uuidOf_ ? uuidOf_(d.uploader) : std::string(); // the store id stays on the backend
  // Without words the key is left out altogether rather than sent as an empty list.
  if (withWords) j["Words"] = d.words;
  j["UseLastWeek"] = d.useLastWeek;
  j["UseThisWeek"] = d.useThisWeek;
  j["UseTotal"] = d.useTotal;
  j["BlockReason"] = d.blockReason;
  j["Report"] = d.reportCount;
  j["ReportReason"] = d.reportReasons;
  return j;
}

std::string DictFunctions::DictList(const std::vector<StoredDict>& dicts, bool withWords) const {
  json::Json list = json::Json::array();
  for (const StoredDict& d : dicts) list.push_back(DictJson(d, withWords));
  json::Json body = json::Json::object();
  body["UploadedDicts"] = std::move(list);
  return Granted(body);
}

DictFunctions::DictFunctions(DictStore& store, std::function<std::int64_t()> nowMs, UuidOf uuidOf)
    : store_(store), nowMs_(std::move(nowMs)), uuidOf_(std::move(uuidOf)) {
  if (!nowMs_) {
    nowMs_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

void DictFunctions::Register(CloudBackend& backend) {
  // The default lookup needs the backend, so it can only be set here, and one given to the
  // constructor is kept. It holds a reference to the backend and looks the player up for each
  // dictionary listed. An uploader without a record gets an empty id.
  if (!uuidOf_) {
    uuidOf_ = [&backend](const std::string& zeltId) {
      const std::optional<StoredPlayer> player = backend.Store().Find(zeltId);
      return player ? player->uuid : std::string();
    };
  }
  backend.RegisterFunction("cl_uploadCustomWordDict", [this](const std::string& z, const std::string& a) { return Upload(z, a); });
  backend.RegisterFunction("cl_searchCustomWordDict", [this](const std::string& z, const std::string& a) { return Search(z, a); });
  backend.RegisterFunction("cl_queryCustomWordDict", [this](const std::string& z, const std::string& a) { return Query(z, a); });
  backend.RegisterFunction("cl_getUploadedWordDict", [this](const std::string& z, const std::string& a) { return Uploaded(z, a); });
  backend.RegisterFunction("cl_reportWordDict", [this](const std::string& z, const std::string& a) { return Report(z, a); });
}

// An empty result means the dictionary passes; any other text becomes its block reason. The
// returned function keeps a reference to `moderation`, which must outlive the store that uses it.
// The store calls it with its lock held, so it must not call back into the store.
DictStore::Reviewer DictFunctions::ModeratedReview(const Moderation& moderation) {
  return [&moderation](const std::string& name, const std::vector<std::string>& words) -> std::string {
    if (auto [code, reason] = moderation.Verdict(name); code != 0) return "词库名称" + reason;
    for (const std::string& word : words)
      if (auto [code, reason] = moderation.Verdict(word); code != 0) return "词语“" + word + "”" + reason;
    return {};
  };
}

// The dictionary arrives as JSON text inside the JSON argument, so it is parsed a second time
// here. Everything is checked before the store is called, and one bad word refuses the whole
// upload.
std::string DictFunctions::Upload(const std::string& zeltId, const std::string& argument) {
  FunctionArguments args(argument);
  const std::string wdiText = args.String("Wdi", kMaxWdiChars);
  args.String("UserId", 128); // carried by the game; the uploader is the signed-in player
  if (!args.Ok()) return Refused(args.Error(), "Msg");
  json::Json wdi;
  std::string error;
  if (!json::Parse(wdiText, wdi, error) || !wdi.is_object()) return Refused("参数错误: Wdi", "Msg");
  // A missing key and a value that is no string both become an empty text, which ValidName then
  // refuses.
  const auto text = [&wdi](const char* key) {
    const auto it = wdi.find(key);
    return it != wdi.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string typeName = text("TypeName");
  const std::string name = text("DictName");
  if (!ValidName(typeName, kMaxNameUnits)) return Refused("词库分类不合法", "Msg");
  if (!ValidName(name, kMaxNameUnits)) return Refused("词库名称不合法", "Msg");
  const auto wordsIt = wdi.find("Words");
  if (wordsIt == wdi.end() || !wordsIt->is_array()) return Refused("参数错误: Words", "Msg");
  // Both ends are allowed: 64 and 90 words pass, 63 and 91 are refused.
  if (wordsIt->size() < kMinWords || wordsIt->size() > kMaxWords) return Refused("词语数量需在64到90个之间", "Msg");
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const auto& w : *wordsIt) {
    if (!w.is_string() || !ValidName(w.get<std::string>(), kMaxWordUnits)) return Refused("词语不合法", "Msg");
    // insert reports false for a word already in the set. The set only finds repeats; `words`
    // keeps the order the player gave.
    if (!seen.insert(w.get<std::string>()).second) return Refused("词库中有重复的词语", "Msg");
    words.push_back(w.get<std::string>());
  }
  json::Json body = json::Json::object();
  // extraPassStatus tells the game which kind of review is pending: "1" when a passed dictionary
  // stays in use while its update waits, "0" when the dictionary itself waits. A taken name
  // returns at once, so it is not logged as an upload.
  switch (store_.Put(zeltId, typeName, name, words, nowMs_())) {
  case DictStore::Upload::NameTaken: return Refused("已有同名的词库，请修改名称", "Msg");
  case DictStore::Upload::UpdateWaits:
    body["Msg"] = "修改已提交，等待审核";
    body["extraPassStatus"] = "1";
    break;
  case DictStore::Upload::Created:
  case DictStore::Upload::Replaced:
    body["Msg"] = "上传成功，等待审核";
    body["extraPassStatus"] = "0";
    break;
  }
  log::Info("dictionary functions: {} uploaded {}", log::Escaped(zeltId), log::Escaped(name));
  return Granted(body);
}

std::string DictFunctions::Search(const std::string&, const std::string& argument) {
  FunctionArguments args(argument);
  const std::string name = args.String("wdName", kMaxNameUnits);
  if (!args.Ok()) return Refused(args.Error());
  if (name.empty()) return Refused("请输入词库名称");
  return DictList(store_.Search(name, kPageSize, nowMs_()), false);
}

// `timeStamp` is the paging cursor: 0 asks for the newest page, and the smallest stamp of one page
// asks for the next.
std::string DictFunctions::Query(const std::string&, const std::string& argument) {
  FunctionArguments args(argument);
  const std::uint64_t before = args.UInt64("timeStamp");
  const std::int64_t withoutWords = args.Integer("withoutWords", INT32_MIN, INT32_MAX);
  if (!args.Ok()) return Refused(args.Error(), "Msg");
  // The flag is a negative one, so 0 or less sends the words and 1 or more leaves them out.
  return DictList(store_.Page(before, kPageSize, nowMs_()), withoutWords <= 0);
}

// Takes no argument at all: any text, even "{}", is refused.
std::string DictFunctions::Uploaded(const std::string& zeltId, const std::string& argument) {
  if (!argument.empty()) return Refused("参数错误", "Msg");
  const std::vector<StoredDict> mine = store_.ByUploader(zeltId, nowMs_());
  json::Json list = json::Json::array();
  json::Json extra = json::Json::object();
  for (const StoredDict& d : mine) {
    list.push_back(DictJson(d, true));
    // Keyed by dictionary name, which the store keeps unique, so no entry replaces another. 1
    // marks a passed dictionary with an update still waiting.
    extra[d.name] = d.updateWaits ? 1 : 0;
  }
  json::Json body = json::Json::object();
  body["UploadedDicts"] = std::move(list);
  body["PassExtraData"] = std::move(extra);
  return Granted(body);
}

std::string DictFunctions::Report(const std::string& zeltId, const std::string& argument) {
  FunctionArguments args(argument);
  const std::string name = args.String("wdName", kMaxNameUnits);
  const std::string reason = args.String("reason", kMaxReasonUnits);
  if (!args.Ok()) return Refused(args.Error());
  switch (store_.AddReport(zeltId, name, reason, nowMs_())) {
  case DictStore::Report::Reported: return Granted(json::Json::object());
  case DictStore::Report::AlreadyReported: return Refused("你已经举报过这个词库");
  case DictStore::Report::NoSuchDict: return Refused("没有找到这个词库");
  case DictStore::Report::OwnDict: return Refused("不能举报自己的词库");
  }
  // Each case above returns; this answers for a value outside the enumerators.
  return Refused("没有找到这个词库");
}

} // namespace qb::devserver
