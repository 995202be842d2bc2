// The word-dictionary store.
#include "content/WordShopContainer.h"

#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/Utf8.h"
#include "engine/store/SettingsStore.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"

#include <algorithm>

namespace qb {

namespace word_dict_limits {

namespace {
// Keeps the player's dictionaries in memory and writes them whole to the settings store after each
// change to them, while shared listings from the cloud are merged into caches by category. Awake
// loads the saved text and prepares the caches, so it must have run before the other calls. The
// editor fills a buffer for a new dictionary or works directly on the stored record being fixed;
// CreateLocalDict or FixLocalDict then saves. Cloud replies are applied to the store first, and
// the caller's callback follows, so it sees the merged state.
bool AllInRange(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = utf8::DecodeNext(text, pos);
    if (cp < kFirstChar || cp > kLastChar) return false;
  }
  return true;
}
} // namespace

// The first failing check decides the message. Empty text needs its own check, because AllInRange
// accepts it. Characters in the allowed range take one UTF-16 unit each, so 6 units are 6
// characters.
std::string WordProblem(std::string_view word) {
  if (word.empty()) return "请先输入词语";
  if (utf8::Utf16Length(word) > kMaxWordUnits) return "最多支持6个汉字";
  if (!AllInRange(word)) return "请输入不含有生僻字的中文词语";
  return {};
}

std::string NameProblem(std::string_view name, bool fixTab) {
  if (name.empty()) return fixTab ? "请先选择一个现有词库" : "词库名称还未填写";
  if (utf8::Utf16Length(name) > kMaxNameUnits) return "词库名称最多支持14个汉字";
  if (!AllInRange(name)) return "请输入不含有生僻字的中文词语";
  return {};
}

// Both limits are inclusive: 63 words are refused, 64 and 90 pass, 91 are refused.
std::string UploadCountProblem(std::size_t words) {
  if (words < kMinUploadWords) return "该词库词语数量未满64个";
  if (words > kMaxUploadWords) return "该词库词语数量超过了90个";
  return {};
}

std::string SameNameMessage(std::string_view name) {
  return "本地保存的词库中已有名为:[" + std::string(name) + "]的词库，请修改其他名称";
}

} // namespace word_dict_limits

namespace {

// The player's own saved value may be far larger than a peer's message.
constexpr json::ParseLimits kSavedValueLimits{64u << 20, 16};

bool ReadLocalDicts(const std::string& text, InsertionMap<std::vector<WordShopContainer::DictPtr>>& out,
                    std::string& error) {
  // Parsed into a temporary map first, so a text that fails to parse leaves `out` untouched.
  json::OrderedMap<std::vector<WordDictInfo>> categories; // category -> its dictionaries, in saved order
  if (!json::FromText(text, categories, error, kSavedValueLimits)) return false;
  for (auto& [category, dicts] : categories) {
    std::vector<WordShopContainer::DictPtr>& list = out[category];
    for (WordDictInfo& dict : dicts) list.push_back(std::make_shared<WordDictInfo>(std::move(dict)));
  }
  return true;
}

} // namespace

WordShopContainer& WordShopContainer::Build(GameObject& parent, SettingsStore* store) {
  WordShopContainer& made = parent.CreateChild("WordShopContainer").AddComponent<WordShopContainer>(store);
  // When the slot was already taken, the new component is the one that goes away, so callers get
  // the surviving instance.
  return Instance ? *Instance : made;
}

void WordShopContainer::Awake() {
  // A second instance stops here, before it reads or changes any saved value.
  if (!ClaimSurvivingInstance(Instance, *this)) return;
  if (!store_) store_ = &SettingsStore::Current();
  InitLocalSaveDicts();
  InitUploadDicts();
  InitQueryDicts();
}

// The cursors are static but the caches belong to the instance, so they go back to 0 together and
// the next store fetches from the start. The check comes before the slot is released and keeps a
// second instance from rewinding the cursors of the live one.
void WordShopContainer::OnDestroy() {
  if (Instance == this) {
    queryTimestamp = 0;
    queryWithoutWordsTimestamp = 0;
  }
  ReleaseInstance(Instance, *this);
}

void WordShopContainer::InitLocalSaveDicts() {
  MyLocalSaveDicts.clear();
  const std::string text = store_->GetString(localSaveDictKey, "");
  if (text.empty()) {
    log::Info("Local word dictionaries: 0 categories");
    return;
  }
  std::string error;
  if (ReadLocalDicts(text, MyLocalSaveDicts, error)) {
    log::Info("Local word dictionaries: {} categories", MyLocalSaveDicts.size());
    return;
  }
  MyLocalSaveDicts.clear();
  // Keep the player's work where no save reaches it: a free aside key, or the one already holding this text.
  std::string aside = localSaveDictKey + ".unreadable";
  // Ends at a free key or at one that already holds the same text, so the same value is not kept
  // twice. If ".unreadable" holds another text, ".unreadable.2" is tried next.
  for (int n = 2; store_->HasKey(aside) && store_->GetString(aside) != text; ++n)
    aside = localSaveDictKey + ".unreadable." + std::to_string(n);
  // The copy is written before the original key is deleted, and one Save covers both changes.
  store_->SetString(aside, text);
  store_->DeleteKey(localSaveDictKey);
  unreadableKey_ = aside;
  const bool saved = store_->Save();
  log::Error("Local word dictionaries are unreadable ({}); kept aside under \"{}\"{}, starting with none", error,
             aside, saved ? "" : " (not yet saved)");
}

void WordShopContainer::InitUploadDicts() {
  SyncUploadFlag = false;
  MyUploadedDicts.clear();
  PassExtraStatus.clear();
}

void WordShopContainer::InitQueryDicts() {
  QueryDicts.clear();
  // The subscript alone creates the empty entry, so 全部 exists before the first page arrives and
  // comes first in insertion order.
  QueryDicts[DefaltAllKey];
  QueryDictsWithoutWords_V2.clear();
  QueryDictsWithoutWords_V2[DefaltAllKey];
}

// Writes all categories anew from memory, including emptied ones as empty arrays. If the settings
// store fails to save, the dictionaries in memory stay as they are.
bool WordShopContainer::Save() {
  json::Json all = json::Json::object();
  for (const auto& [type, list] : MyLocalSaveDicts) {
    json::Json& entries = all[type] = json::Json::array();
    for (const DictPtr& dict : list) entries.push_back(json::ToJson(*dict));
  }
  store_->SetString(localSaveDictKey, json::Dump(all));
  if (store_->Save()) return true;
  log::Error("Local word dictionaries could not be saved; they stay in memory and go with the next save");
  return false;
}

std::size_t WordShopContainer::GetLocalSaveDictCount() const {
  std::size_t count = 0;
  for (const auto& [type, list] : MyLocalSaveDicts) count += list.size();
  return count;
}

// Treats the categories as one long list in insertion order. With categories of 2 and 3
// dictionaries, index 3 skips the first two and becomes index 1 of the second category. An index
// past the end gives null.
WordShopContainer::DictPtr WordShopContainer::GetLocalSaveWordDictInfoViaIndex(std::size_t index) const {
  for (const auto& [type, list] : MyLocalSaveDicts) {
    if (index < list.size()) return list[index];
    index -= list.size();
  }
  return nullptr;
}

bool WordShopContainer::CheckLocalSameDictName(const std::string& dictName, int index) const {
  for (const auto& [type, list] : MyLocalSaveDicts)
    for (const DictPtr& dict : list) {
      // Lets the player save a fixed dictionary under its present name without it counting as a
      // clash with itself.
      if (index == 1 && FixingDict_Fix && dict->DictName == FixingDict_Fix->DictName) continue;
      if (dict->DictName == dictName) return true;
    }
  return false;
}

// Copies the editing buffer, which stays filled afterwards; a buffer never started gives an empty
// word list. Only the category CurrentType is searched for the name, so the same name in another
// category is left alone.
void WordShopContainer::CreateLocalDict() {
  auto dict = std::make_shared<WordDictInfo>(
      WordDictInfo{true, CurrentType, EdittingDict, EditingWords.value_or(std::vector<std::string>{})});
  std::vector<DictPtr>& list = MyLocalSaveDicts[CurrentType];
  auto same = std::find_if(list.begin(), list.end(), [&](const DictPtr& d) { return d->DictName == EdittingDict; });
  if (same != list.end()) {
    *same = std::move(dict);
    log::Info("修改 分类:{} 词库:{}", CurrentType, EdittingDict);
  } else {
    list.push_back(std::move(dict));
    log::Info("新增 分类:{} 词库:{}", CurrentType, EdittingDict);
  }
  Save();
}

// Looks for the record itself first and for its name second, because two categories may hold the
// same name and the chosen one must win. EditingWords_Fix points into the record, so it has to be
// set together with FixingDict_Fix, which keeps that record alive. With no match the earlier
// choice stays.
void WordShopContainer::OnFixWordDictInfo(const DictPtr& wdi) {
  if (!wdi) return;
  for (auto& [type, list] : MyLocalSaveDicts) {
    auto found = std::find(list.begin(), list.end(), wdi);
    if (found == list.end()) continue;
    CurrentType_Fix = type;
    EdittingDict_Fix = wdi->DictName;
    FixingDict_Fix = wdi;
    EditingWords_Fix = &wdi->Words;
    return;
  }
  for (auto& [type, list] : MyLocalSaveDicts)
    for (const DictPtr& dict : list)
      if (dict->DictName == wdi->DictName) {
        CurrentType_Fix = type;
        EdittingDict_Fix = wdi->DictName;
        FixingDict_Fix = dict;
        EditingWords_Fix = &dict->Words;
        return;
      }
}

void WordShopContainer::FixLocalDict(const std::string& newDictName) {
  if (!FixingDict_Fix) return;
  FixingDict_Fix->DictName = newDictName;
  // Normally the buffer is the record's own list and the edits are already in it; a separate list
  // is copied in.
  if (EditingWords_Fix && EditingWords_Fix != &FixingDict_Fix->Words) FixingDict_Fix->Words = *EditingWords_Fix;
  Save();
}

void WordShopContainer::DeleteLocalSaveDict(const std::string& dictName) {
  for (auto& [type, list] : MyLocalSaveDicts)
    for (const DictPtr& dict : list)
      if (dict->DictName == dictName) {
        // Return straight after this call: the erase invalidates the iterators of both the inner
        // loop and its element reference.
        DeleteLocalSaveDict(dict);
        return;
      }
}

void WordShopContainer::DeleteLocalSaveDict(const DictPtr& wdi) {
  for (auto& [type, list] : MyLocalSaveDicts) {
    auto found = std::find(list.begin(), list.end(), wdi);
    if (found == list.end()) continue;
    // The overload by name passes a reference to this very list element, so wdi must not be read
    // after the erase.
    list.erase(found); // an emptied category stays
    Save();
    return;
  }
}

// Creates the list on first use, so the result is never null. Without a chosen dictionary the fix
// tab works on fixWords_, which belongs to no stored record.
std::vector<std::string>* WordShopContainer::EditingList(int i) {
  if (i == 1) {
    if (!EditingWords_Fix) EditingWords_Fix = &fixWords_;
    return EditingWords_Fix;
  }
  if (!EditingWords) EditingWords.emplace();
  return &*EditingWords;
}

// The size check comes first, so a list of 90 answers 2 even for a word it already holds. Adding
// at the front moves each earlier word up by one index.
int WordShopContainer::AddEditingWord(const std::string& word, int i) {
  std::vector<std::string>& list = *EditingList(i);
  if (list.size() >= word_dict_limits::kMaxEditingWords) return 2;
  if (std::find(list.begin(), list.end(), word) != list.end()) return 1;
  list.insert(list.begin(), word);
  return 0;
}

// Unlike adding, this does not create a missing list; a missing list or an index past the end
// changes nothing.
void WordShopContainer::DelEditingWord(std::size_t index, int i) {
  std::vector<std::string>* list = i == 1 ? EditingWords_Fix : (EditingWords ? &*EditingWords : nullptr);
  if (list && index < list->size()) list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
}

void WordShopContainer::CleanCache() {
  EdittingDict_Fix.clear();
  EdittingDict.clear();
  CurrentType_Fix.clear();
  CurrentType.clear();
  // The record and the pointer into its words are dropped together, since the pointer may dangle
  // once the record is released. Stored dictionaries are not affected.
  FixingDict_Fix.reset();
  EditingWords.reset();
  EditingWords_Fix = nullptr;
  fixWords_.clear();
}

// Compares names within the one category, so a dictionary of that name elsewhere does not block
// the copy. A listing without words is stored with an empty list.
bool WordShopContainer::DownloadDict(const UploadWordDictInfo& wdi) {
  if (const std::vector<DictPtr>* list = MyLocalSaveDicts.Find(wdi.TypeName))
    for (const DictPtr& dict : *list)
      if (dict->DictName == wdi.DictName) return false;
  MyLocalSaveDicts[wdi.TypeName].push_back(std::make_shared<WordDictInfo>(
      WordDictInfo{true, wdi.TypeName, wdi.DictName, wdi.Words.value_or(std::vector<std::string>{})}));
  Save();
  return true;
}

// Files each dictionary under its own category and under 全部, replacing an entry of the same name,
// then passes the batch on to the word-less lists. That is why the word-less cursor takes over the
// other cursor's value at the end.
void WordShopContainer::AddMoreDict(const std::vector<UploadWordDictInfo>& wdis) {
  for (const UploadWordDictInfo& wdi : wdis) {
    QueryDicts[wdi.TypeName][wdi.DictName] = wdi;
    QueryDicts[DefaltAllKey][wdi.DictName] = wdi;
  }
  AddMoreDictWithoutWords(wdis);
  queryWithoutWordsTimestamp = queryTimestamp;
}

void WordShopContainer::AddMoreDictWithoutWords(const std::vector<UploadWordDictInfo>& wdis) {
  if (wdis.empty()) return;
  std::vector<std::string> touched;
  // Taken by value, because the words are removed from the copy while the caller's entry keeps
  // them.
  for (UploadWordDictInfo wdi : wdis) {
    wdi.Words.reset(); // listings carry no words
    Upsert2List(wdi, QueryDictsWithoutWords_V2[wdi.TypeName]);
    Upsert2List(wdi, QueryDictsWithoutWords_V2[DefaltAllKey]);
    if (std::find(touched.begin(), touched.end(), wdi.TypeName) == touched.end()) touched.push_back(wdi.TypeName);
  }
  if (std::find(touched.begin(), touched.end(), DefaltAllKey) == touched.end()) touched.push_back(DefaltAllKey);
  // Sorting waits until the whole batch is in, and each changed list is sorted once: a batch of
  // categories A, B, A sorts A, B and 全部.
  for (const std::string& type : touched) SortWD(QueryDictsWithoutWords_V2[type]);
}

// Category and name must both match, since the 全部 list mixes categories and would otherwise merge
// two dictionaries of one name.
void WordShopContainer::Upsert2List(const UploadWordDictInfo& wdi, std::vector<UploadWordDictInfo>& list) {
  auto same = std::find_if(list.begin(), list.end(), [&](const UploadWordDictInfo& e) {
    return e.DictName == wdi.DictName && e.TypeName == wdi.TypeName;
  });
  if (same != list.end()) *same = wdi;
  else list.push_back(wdi);
}

// The time stamp decides between entries with equal marks: a hot entry of time 9 precedes a new
// one of time 5, and that one a plain one of time 1. Entries equal in all three have no fixed
// order.
void WordShopContainer::SortWD(std::vector<UploadWordDictInfo>& list) {
  std::sort(list.begin(), list.end(), [](const UploadWordDictInfo& a, const UploadWordDictInfo& b) {
    if (a.IsHot() != b.IsHot()) return a.IsHot();
    if (a.IsNew() != b.IsNew()) return a.IsNew();
    return a.TimeStamp < b.TimeStamp;
  });
}

// The index counts in the order in which names first arrived. An unknown category or an index past
// the end gives empty text.
std::string WordShopContainer::GetDictNameViaIndex(const std::string& typeName, std::size_t index) const {
  const InsertionMap<UploadWordDictInfo>* names = QueryDicts.Find(typeName);
  if (!names || index >= names->size()) return {};
  return names->at(index).first;
}

std::tuple<std::string, bool, bool> WordShopContainer::GetShowInfo(const UploadWordDictInfo& wdi) {
  return {wdi.DictName, wdi.IsHot(), wdi.IsNew()};
}

// Removing repeats first leaves at most one 其他. It then changes places with the last option, so
// 其他, A, B becomes B, A, 其他.
void WordShopContainer::SortOther2Last(std::vector<std::string>& options) {
  std::vector<std::string> unique;
  for (std::string& option : options)
    if (std::find(unique.begin(), unique.end(), option) == unique.end()) unique.push_back(std::move(option));
  auto other = std::find(unique.begin(), unique.end(), OtherKey);
  if (other != unique.end()) std::iter_swap(other, unique.end() - 1);
  options = std::move(unique);
}

Task<QueryCustomWordDictResponse> WordShopContainer::QueryCustomWordDict(
    std::uint64_t timeStamp, std::int32_t withoutWords, std::function<void(const std::vector<UploadWordDictInfo>&)> cb) {
  Task<QueryCustomWordDictResponse> call = TcbUtil::QueryCustomWordDict(
      timeStamp, withoutWords, [this, withoutWords, cb = std::move(cb)](const std::vector<UploadWordDictInfo>& dicts) {
        // Zero or less asks for dictionaries with words and fills both kinds of cache; a positive
        // value fills the word-less lists alone.
        if (withoutWords <= 0) AddMoreDict(dicts);
        else AddMoreDictWithoutWords(dicts);
        if (cb) cb(dicts);
      });
  co_return co_await std::move(call);
}

// Found entries go into the word-less lists, so a search moves neither paging cursor.
Task<SearchWDResponse> WordShopContainer::SearchWD(std::string wdName,
                                                   std::function<void(const std::vector<UploadWordDictInfo>&)> cb) {
  Task<SearchWDResponse> call =
      TcbUtil::SearchWD(std::move(wdName), [this, cb = std::move(cb)](const std::vector<UploadWordDictInfo>& dicts) {
        AddMoreDictWithoutWords(dicts);
        if (cb) cb(dicts);
      });
  co_return co_await std::move(call);
}

Task<GetUploadedResponse> WordShopContainer::GetUploadedDict(std::function<void()> cb) {
  Task<GetUploadedResponse> call = TcbUtil::GetUploadedDict(
      [this, cb = std::move(cb)](std::vector<UploadWordDictInfo> uploads,
                                 const std::vector<std::pair<std::string, std::int32_t>>& passExtra) {
        SyncUploadFlag = true;
        // The uploads are replaced as a whole, but the extra states are merged, so names absent
        // from this reply keep their earlier state.
        MyUploadedDicts = std::move(uploads);
        for (const auto& [name, state] : passExtra) PassExtraStatus[name] = state;
        if (cb) cb();
      });
  co_return co_await std::move(call);
}

// On success each upload of that name loses its block reason, and status 2 goes back to 0 while
// other values stay. The extra pass state is applied even when the upload itself did not succeed.
void WordShopContainer::ApplyUploadReply(const WordDictInfo& uploaded, const UploadCustomWordDictResponse& reply) {
  if (reply.suc)
    for (UploadWordDictInfo& mine : MyUploadedDicts)
      if (mine.DictName == uploaded.DictName) {
        mine.BlockReason.clear();
        if (mine.Status == 2) mine.Status = 0;
      }
  if (reply.extraPassStatus == 1) PassExtraStatus[uploaded.DictName] = 1;
}

// The pointer is taken by value and keeps the record alive after it has left the local
// dictionaries, because ApplyUploadReply still needs its name. Null gives a default reply without
// a cloud call.
Task<UploadCustomWordDictResponse> WordShopContainer::UploadNewDict(DictPtr wordDictInfo) {
  if (!wordDictInfo) co_return UploadCustomWordDictResponse{};
  Task<UploadCustomWordDictResponse> call = TcbUtil::UploadCustomWordDict(*wordDictInfo);
  UploadCustomWordDictResponse reply = co_await std::move(call);
  if (reply.suc) DeleteLocalSaveDict(wordDictInfo);
  ApplyUploadReply(*wordDictInfo, reply);
  co_return reply;
}

Task<UploadCustomWordDictResponse> WordShopContainer::UploadFixingDict() {
  if (!FixingDict_Fix) co_return UploadCustomWordDictResponse{};
  // Passes its own copy of the pointer, so choosing another dictionary or calling CleanCache
  // during the upload does not change which record is handled.
  Task<UploadCustomWordDictResponse> call = UploadNewDict(FixingDict_Fix);
  co_return co_await std::move(call);
}

} // namespace qb
