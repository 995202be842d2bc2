// The word-dictionary store: the player's local dictionaries (kept in the settings store under "LocalSaveDictKey"),
// the two editing buffers of the editor (a new dictionary, and a local one being fixed), the player's uploads with
// their review state, and the caches of shared dictionaries fetched from the cloud with their paging cursors. It
// uploads and downloads and applies the dictionary cloud functions' replies. One instance survives scene loads
// (`Instance`); a second one destroys itself. Main thread only.
//
// Saved form: one JSON object, categories in insertion order, each an array of {"IsWorkShop", "TypeName",
// "DictName", "Words"}. A saved value that cannot be read is kept aside under "LocalSaveDictKey.unreadable" (or a
// numbered key when that one is taken), reported in the log and by `UnreadableKey()`, and the store starts empty;
// the next save never writes over it.
//
// Local dictionaries are shared records: the fix buffers point at the stored record and its word list, so word
// changes in the fix tab are in the local dictionary at once. Operations that name a dictionary also have a form
// that takes the record itself, since two categories may hold dictionaries of one name (a download allows it).
#pragma once

#include "content/InsertionMap.h"
#include "engine/core/Component.h"
#include "engine/routine/Task.h"
#include "online/GetUploadedResponse.h"
#include "online/QueryCustomWordDictResponse.h"
#include "online/SearchWDResponse.h"
#include "online/UploadCustomWordDictResponse.h"
#include "online/UploadWordDictInfo.h"
#include "online/WordDictInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qb {

class SettingsStore;

// The limits of a custom dictionary and the editor's texts for them.
namespace word_dict_limits {
inline constexpr std::size_t kMaxWordUnits = 6;  // UTF-16 units of a word
inline constexpr std::size_t kMaxNameUnits = 14; // UTF-16 units of a name
inline constexpr std::size_t kMaxEditingWords = 90;
inline constexpr std::size_t kMinUploadWords = 64;
inline constexpr std::size_t kMaxUploadWords = 90;
inline constexpr char32_t kFirstChar = U'\u4E00'; // every character of words and names, inclusive
inline constexpr char32_t kLastChar = U'\u9FBB';

// The message for a word the editor may not add, or empty text.
std::string WordProblem(std::string_view word);
// The message for a name the editor may not save (`fixTab`: nothing chosen reads differently), or empty text.
std::string NameProblem(std::string_view name, bool fixTab);
// The message for a word count that cannot be uploaded, or empty text.
std::string UploadCountProblem(std::size_t words);
// The message for a name that another local dictionary has.
std::string SameNameMessage(std::string_view name);
} // namespace word_dict_limits

class WordShopContainer final : public Component {
public:
  using DictPtr = std::shared_ptr<WordDictInfo>;

  static inline WordShopContainer* Instance = nullptr;
  static inline const std::string localSaveDictKey = "LocalSaveDictKey";
  static inline const std::string DefaltAllKey = "全部";
  static inline const std::string OtherKey = "其他";
  // Paging cursors of the shared-dictionary queries, with words and without.
  static inline std::uint64_t queryTimestamp = 0;
  static inline std::uint64_t queryWithoutWordsTimestamp = 0;

  // Over `store`, or SettingsStore::Current() when null.
  explicit WordShopContainer(SettingsStore* store = nullptr) : store_(store) {}
  // The store on its own object, which survives scene loads; answers the instance that holds the slot.
  static WordShopContainer& Build(GameObject& parent, SettingsStore* store = nullptr);

  // Editing state.
  std::string CurrentType;
  std::string EdittingDict;
  std::optional<std::vector<std::string>> EditingWords;
  std::string CurrentType_Fix;
  std::string EdittingDict_Fix;
  DictPtr FixingDict_Fix;                             // the stored record being fixed
  std::vector<std::string>* EditingWords_Fix = nullptr; // its word list (FixingDict_Fix keeps it alive)

  // Caches.
  InsertionMap<std::vector<DictPtr>> MyLocalSaveDicts;
  std::vector<UploadWordDictInfo> MyUploadedDicts;
  InsertionMap<InsertionMap<UploadWordDictInfo>> QueryDicts;
  std::map<std::string, std::int32_t> PassExtraStatus;
  InsertionMap<std::vector<UploadWordDictInfo>> QueryDictsWithoutWords_V2;
  bool SyncUploadFlag = false;

  // Set-up and storage.
  void InitLocalSaveDicts();
  void InitUploadDicts();
  void InitQueryDicts();
  // Writes the local dictionaries and saves the settings store; false (logged) when the store could not save.
  bool Save();
  // Where an unreadable saved value was kept aside at start; empty when none was.
  const std::string& UnreadableKey() const { return unreadableKey_; }

  // Local dictionaries.
  std::size_t GetLocalSaveDictCount() const;
  DictPtr GetLocalSaveWordDictInfoViaIndex(std::size_t index) const;
  // True when a local dictionary of any category is named `dictName`; with `index` 1 the dictionary being fixed
  // does not count.
  bool CheckLocalSameDictName(const std::string& dictName, int index) const;
  // Files the create tab's dictionary under CurrentType, replacing one of the same name there.
  void CreateLocalDict();
  // Chooses the dictionary to fix: `wdi` itself when it is stored, else the first local one of its name.
  void OnFixWordDictInfo(const DictPtr& wdi);
  void FixLocalDict(const std::string& newDictName);
  // Removes the first local dictionary named `dictName`.
  void DeleteLocalSaveDict(const std::string& dictName);
  // Removes exactly this stored dictionary.
  void DeleteLocalSaveDict(const DictPtr& wdi);
  // `i` 0: the create tab's list, 1: the fix tab's. 0 added at the front, 1 a duplicate, 2 the list is full.
  int AddEditingWord(const std::string& word, int i);
  void DelEditingWord(std::size_t index, int i);
  void CleanCache();

  // Shared dictionaries.
  // A copy into the local dictionaries; false when its category already holds a dictionary of that name.
  bool DownloadDict(const UploadWordDictInfo& wdi);
  void AddMoreDict(const std::vector<UploadWordDictInfo>& wdis);
  void AddMoreDictWithoutWords(const std::vector<UploadWordDictInfo>& wdis);
  static void Upsert2List(const UploadWordDictInfo& wdi, std::vector<UploadWordDictInfo>& list);
  // Hot first, then new, then older first.
  static void SortWD(std::vector<UploadWordDictInfo>& list);
  std::string GetDictNameViaIndex(const std::string& typeName, std::size_t index) const;
  static std::tuple<std::string, bool, bool> GetShowInfo(const UploadWordDictInfo& wdi);
  // Drop-down options: repeats removed, then "其他" swapped with the last option.
  static void SortOther2Last(std::vector<std::string>& options);

  // The cloud calls whose replies the store applies (the callbacks run after, on success only).
  Task<QueryCustomWordDictResponse> QueryCustomWordDict(std::uint64_t timeStamp, std::int32_t withoutWords,
                                                        std::function<void(const std::vector<UploadWordDictInfo>&)> cb);
  Task<SearchWDResponse> SearchWD(std::string wdName,
                                  std::function<void(const std::vector<UploadWordDictInfo>&)> cb);
  Task<GetUploadedResponse> GetUploadedDict(std::function<void()> cb);
  // Uploads a local dictionary (the caller has checked its word count); on success that very dictionary leaves the
  // local ones and earlier refusals of its name show as pending.
  Task<UploadCustomWordDictResponse> UploadNewDict(DictPtr wordDictInfo);
  Task<UploadCustomWordDictResponse> UploadFixingDict();

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  std::vector<std::string>* EditingList(int i);
  void ApplyUploadReply(const WordDictInfo& uploaded, const UploadCustomWordDictResponse& reply);

  SettingsStore* store_ = nullptr;
  std::string unreadableKey_;
  std::vector<std::string> fixWords_; // the fix tab's list while no stored dictionary is chosen
};

} // namespace qb
