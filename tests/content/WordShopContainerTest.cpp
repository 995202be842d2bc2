// The word-dictionary store: its saved form and save safety (an unreadable value kept aside, a kill during a save),
// the editing rules, dictionaries addressed as records when two categories share a name, downloads, uploads and
// the replies it applies, the hot and new marks, sorting and the drop-down order.
#include "content/WordShopContainer.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/store/FileSettingsStore.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/json/Json.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeCloudClient.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// An empty component whose one job is to carry the routines started by Run.
class Host : public Component {};

using Words = std::vector<std::string>;

// Status, block reason and weekly counts keep their defaults. Words is always set, if need be to
// an empty list, which differs from the missing list of a reply without words.
UploadWordDictInfo Shared(std::string type, std::string name, std::uint64_t stamp, std::int32_t total = 0,
                          Words words = {}) {
  UploadWordDictInfo d;
  d.TypeName = std::move(type);
  d.DictName = std::move(name);
  d.TimeStamp = stamp;
  d.UseTotal = total;
  d.Words = std::move(words);
  return d;
}

// The words are "词0", "词1" and so on, all distinct, so "词5" is a duplicate in any list of six or
// more.
Words Many(std::size_t n) {
  Words words;
  for (std::size_t i = 0; i < n; ++i) words.push_back(std::string("词") + std::to_string(i));
  return words;
}

// The tests drive the store without any view. Frames come from the driver, the server time is
// fixed, and the saved form can be read straight from the settings store.
class WordShopTest : public ::testing::Test {
protected:
  WordShopTest() : host(driver->CreateObject("host").AddComponent<Host>()) {
    log::SetStderrEnabled(false);
    // A fixed server time for the new mark, which compares a dictionary's stamp with it.
    TcbData::BeginTimeStamp = 1'000'000'000'000;
  }
  ~WordShopTest() override {
    TcbUtil::App.reset();
    TcbData::BeginTimeStamp = 0;
    log::SetStderrEnabled(true);
  }

  WordShopContainer& Start(SettingsStore& store) {
    // While a store is alive Build hands that one back, so Start alone does not reread anything;
    // use Restart for that.
    return WordShopContainer::Build(driver->CreateObject("scene"), &store);
  }
  // A later run of the game: the surviving store goes, and a new one reads `store`.
  WordShopContainer& Restart(SettingsStore& store) {
    // On a first call there is no instance to destroy. The step after it lets the old store go
    // before Build runs, since Build would otherwise return it.
    if (WordShopContainer::Instance) driver->Destroy(WordShopContainer::Instance->gameObject());
    driver.Step();
    return Start(store);
  }

  // The store's dictionaries as "category/name:words" texts, in listing order.
  static std::vector<std::string> Listing(const WordShopContainer& shop) {
    // Words are joined without a separator, so {"猫", "狗"} reads "猫狗". Emptied categories leave no
    // trace here; check MyLocalSaveDicts for them.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < shop.GetLocalSaveDictCount(); ++i) {
      const auto d = shop.GetLocalSaveWordDictInfoViaIndex(i);
      std::string words;
      for (const std::string& w : d->Words) words += w;
      out.push_back(d->TypeName + "/" + d->DictName + ":" + words);
    }
    return out;
  }

  // Goes the way of the create tab: fill the editing fields, create from them, then clear them so
  // that nothing leaks into the next step. A call saves once.
  void Make(WordShopContainer& shop, std::string type, std::string name, Words words) {
    shop.CurrentType = std::move(type);
    shop.EdittingDict = std::move(name);
    shop.EditingWords = std::move(words);
    shop.CreateLocalDict();
    shop.CleanCache();
  }

  test::FakeCloudClient& SignIn() {
    auto fake = std::make_unique<test::FakeCloudClient>();
    // The reference is taken before the fake is moved into TcbUtil and holds until the destructor
    // resets App.
    test::FakeCloudClient& cloud = *fake;
    cloud.signedIn = true;
    TcbUtil::Init(std::move(fake), "env-test");
    return cloud;
  }

  // Turns an awaited task into a plain value by stepping frames until the result is filled in.
  template <class T> T Run(Task<T> task) {
    std::optional<T> result;
    // Task and result are passed as parameters, not captured: a coroutine keeps its parameters in
    // its own frame, while captures would die with the temporary lambda at the end of this
    // statement.
    host.StartRoutine([](Task<T> t, std::optional<T>& out) -> Routine { out = co_await std::move(t); }(
        std::move(task), result));
    // The limit of 20 frames turns a task that never finishes into a failed test instead of a
    // hang.
    for (int frame = 0; frame < 20 && !result; ++frame) driver.Step();
    EXPECT_TRUE(result);
    // The expectation above does not stop the test, so a default value stands in when there is no
    // result.
    return result.value_or(T{});
  }

  // Must stay declared before host: members are initialised in this order, and host is created
  // from the driver.
  test::FrameDriver driver;
  Host& host;
  MemorySettingsStore settings;
};

TEST_F(WordShopTest, SavedFormKeepsOrderAndEmptiedCategoriesAndFreshInstallSavesNothing) {
  WordShopContainer& shop = Start(settings);
  EXPECT_EQ(shop.GetLocalSaveDictCount(), 0u);
  // Starting on an empty store must not write; the key stays absent until the first change.
  EXPECT_EQ(settings.saves, 0);
  EXPECT_FALSE(settings.HasKey("LocalSaveDictKey"));

  Make(shop, "水果", "甜", {"苹果", "香蕉"});
  Make(shop, "其他", "杂", {"猫"});
  Make(shop, "动物", "兽", {});
  Make(shop, "水果", "酸", {"柠檬"});
  Make(shop, "水果", "甜", {"西瓜"}); // same name in its category: replaced in place
  shop.DeleteLocalSaveDict("杂");      // the emptied category stays
  // Five creations and one deletion, each saved at once.
  EXPECT_EQ(settings.saves, 6);
  // Categories keep the order in which they were first used, not an alphabetical one, so "酸", made
  // last, still stands ahead of "兽". The emptied "其他" is written as an empty list.
  EXPECT_EQ(settings.GetString("LocalSaveDictKey"),
            R"({"水果":[{"IsWorkShop":true,"TypeName":"水果","DictName":"甜","Words":["西瓜"]},)"
            R"({"IsWorkShop":true,"TypeName":"水果","DictName":"酸","Words":["柠檬"]}],"其他":[],)"
            R"("动物":[{"IsWorkShop":true,"TypeName":"动物","DictName":"兽","Words":[]}]})");

  // A second store of a reloaded scene destroys itself; a later run reads the same dictionaries in the same order.
  WordShopContainer& again = Start(settings);
  EXPECT_EQ(&again, &shop);
  // The step gives the surplus second object its chance to go before the restart.
  driver.Step();
  WordShopContainer& reread = Restart(settings);
  EXPECT_EQ(Listing(reread), (std::vector<std::string>{"水果/甜:西瓜", "水果/酸:柠檬", "动物/兽:"}));
  // Three categories although the listing names two: the empty one survives the reload.
  EXPECT_EQ(reread.MyLocalSaveDicts.size(), 3u);
}

TEST_F(WordShopTest, UnreadableSavedValueIsKeptAsideReportedAndNeverOverwritten) {
  struct Case {
    const char* name;
    const char* stored;
  };
  // The cases fail at successive depths: the text itself, the top level, a category's value, and a
  // field inside a dictionary.
  for (const Case& c : std::vector<Case>{
           {"not JSON", "{\"水果\":["},
           {"not an object", "[]"},
           {"a category that is no list", R"({"水果":5})"},
           {"a dictionary of the wrong shape", R"({"水果":[{"Words":"苹果"}]})"},
       }) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store;
    store.SetString("LocalSaveDictKey", c.stored);
    // The first aside key is already taken, so the value has to move on to the key ending in ".2"
    // and leave this one alone.
    store.SetString("LocalSaveDictKey.unreadable", "an earlier unreadable value");
    // The sink has to exist before Restart, because loading and its error message happen in there.
    test::CapturingLogSink logs;
    WordShopContainer& shop = Restart(store);
    EXPECT_EQ(shop.GetLocalSaveDictCount(), 0u);
    EXPECT_EQ(shop.UnreadableKey(), "LocalSaveDictKey.unreadable.2");
    bool reported = false;
    for (const auto& e : logs.Entries())
      reported |= e.level == LogLevel::Error && e.message.find("LocalSaveDictKey.unreadable.2") != std::string::npos;
    EXPECT_TRUE(reported);

    // This save writes the main key again, which is the moment when an unreadable value left in
    // place would be lost.
    Make(shop, "其他", "新", {"猫"});
    EXPECT_EQ(store.GetString("LocalSaveDictKey.unreadable.2"), c.stored);
    EXPECT_EQ(store.GetString("LocalSaveDictKey.unreadable"), "an earlier unreadable value");
    EXPECT_EQ(Listing(shop), (std::vector<std::string>{"其他/新:猫"}));
  }
}

TEST_F(WordShopTest, KillDuringSaveKeepsTheDictionariesSavedBefore) {
  test::TempDir dir;
  const auto path = dir.path() / "settings.json";
  {
    FileSettingsStore store(path);
    // This first store has no hook, so "旧" really reaches the file that the killed saves below
    // must not damage.
    Make(Restart(store), "其他", "旧", {"猫"});
    // Moves the shop over to the fixture's memory store before the file store goes out of scope,
    // so that it is not left with a dead store. The later blocks do the same.
    Restart(settings);
  }
  for (AtomicWriteStep killedAt :
       {AtomicWriteStep::TempOpened, AtomicWriteStep::HalfWritten, AtomicWriteStep::TempSynced}) {
    SCOPED_TRACE(static_cast<int>(killedAt));
    {
      // Returning false stops the write at the chosen step. All three steps come before the new
      // file takes the old one's place.
      FileSettingsStore store(path, [killedAt](AtomicWriteStep step) { return step != killedAt; });
      WordShopContainer& shop = Restart(store);
      shop.DeleteLocalSaveDict("旧");
      // The deletion has already taken effect in memory, and Save reports that it could not be
      // written.
      EXPECT_FALSE(shop.Save());
      Restart(settings);
    }
    // Reads the file again without the hook, as a new run would. Since the old content survives,
    // the next case starts from the same file.
    FileSettingsStore reread(path);
    EXPECT_EQ(Listing(Restart(reread)), (std::vector<std::string>{"其他/旧:猫"}));
    Restart(settings);
  }
}

// Runs the same table through both tabs. The results are 0 for added, 1 for duplicate and 2 for
// full.
TEST_F(WordShopTest, EditingWordsFullBeforeDuplicateNewestFirst) {
  struct Case {
    const char* name;
    std::size_t before;
    std::string word;
    int result;
    std::size_t after;
  };
  WordShopContainer& shop = Start(settings);
  for (int tab : {0, 1}) {
    // Fullness is tested first: "词5" is in both longer lists, yet gives 1 at 89 words and 2 at 90.
    for (const Case& c : std::vector<Case>{
             {"new word at the front", 3, "新", 0, 4},
             {"duplicate", 89, "词5", 1, 89},
             {"full, even for a duplicate", 90, "词5", 2, 90},
             {"full", 90, "新", 2, 90},
         }) {
      SCOPED_TRACE(std::string(c.name) + (tab ? " (fix tab)" : ""));
      shop.CleanCache();
      if (tab == 0) shop.EditingWords = Many(c.before);
      else {
        // The same name and category replace the previous case's dictionary, so index 0 is always
        // the one just made.
        Make(shop, "其他", "改", Many(c.before));
        shop.OnFixWordDictInfo(shop.GetLocalSaveWordDictInfoViaIndex(0));
      }
      EXPECT_EQ(shop.AddEditingWord(c.word, tab), c.result);
      // The two tabs keep separate optional lists, and the word must land in the list of the tab
      // that was passed.
      const Words& list = tab == 0 ? *shop.EditingWords : *shop.EditingWords_Fix;
      EXPECT_EQ(list.size(), c.after);
      if (c.result == 0) {
        EXPECT_EQ(list.front(), c.word);
      }
    }
  }
  // A missing list is made on the first word; deleting out of range changes nothing.
  shop.CleanCache();
  EXPECT_EQ(shop.AddEditingWord("猫", 0), 0);
  // With one word in the list, index 1 is just past the end and is ignored. The next call removes
  // the word and leaves an empty list, not a missing one.
  shop.DelEditingWord(1, 0);
  shop.DelEditingWord(0, 0);
  EXPECT_TRUE(shop.EditingWords->empty());
}

TEST_F(WordShopTest, LimitMessages) {
  namespace L = word_dict_limits;
  EXPECT_EQ(L::WordProblem(""), "请先输入词语");
  EXPECT_EQ(L::WordProblem("一二三四五六"), "");
  // Six characters pass and the seventh is refused.
  EXPECT_EQ(L::WordProblem("一二三四五六七"), "最多支持6个汉字");
  EXPECT_EQ(L::WordProblem("猫a"), "请输入不含有生僻字的中文词语");
  EXPECT_EQ(L::WordProblem("\xE9\xBE\xBC"), "请输入不含有生僻字的中文词语"); // U+9FBC, just past the range
  EXPECT_EQ(L::WordProblem("\xF0\xA0\x80\x80\xF0\xA0\x80\x80\xF0\xA0\x80\x80\xF0\xA0\x80\x80"),
            "最多支持6个汉字"); // four characters beyond U+FFFF are eight units
  EXPECT_EQ(L::NameProblem("", false), "词库名称还未填写");
  // The flag marks the fix tab, where an empty name means that no dictionary has been chosen yet.
  EXPECT_EQ(L::NameProblem("", true), "请先选择一个现有词库");
  EXPECT_EQ(L::NameProblem("一二三四五六七八九十一二三四", false), "");
  EXPECT_EQ(L::NameProblem("一二三四五六七八九十一二三四五", false), "词库名称最多支持14个汉字");
  // Both ends of 64 to 90 are allowed. The upper one equals the limit at which adding words stops.
  EXPECT_EQ(L::UploadCountProblem(63), "该词库词语数量未满64个");
  EXPECT_EQ(L::UploadCountProblem(64), "");
  EXPECT_EQ(L::UploadCountProblem(90), "");
  EXPECT_EQ(L::UploadCountProblem(91), "该词库词语数量超过了90个");
  EXPECT_EQ(L::SameNameMessage("猫"), "本地保存的词库中已有名为:[猫]的词库，请修改其他名称");
}

TEST_F(WordShopTest, SameNamesAcrossCategoriesAreAddressedAsRecords) {
  WordShopContainer& shop = Start(settings);
  Make(shop, "水果", "同名", {"苹果"});
  // True means that the name is taken, in whichever category it stands.
  EXPECT_TRUE(shop.CheckLocalSameDictName("同名", 0));
  EXPECT_FALSE(shop.CheckLocalSameDictName("别名", 0));
  // A download into another category may share the name; twice is refused.
  const UploadWordDictInfo shared = Shared("动物", "同名", 1, 0, {"猫", "狗"});
  EXPECT_TRUE(shop.DownloadDict(shared));
  EXPECT_FALSE(shop.DownloadDict(shared));
  EXPECT_EQ(Listing(shop), (std::vector<std::string>{"水果/同名:苹果", "动物/同名:猫狗"}));

  // Fixing the second one edits the second one, and it may keep its name.
  shop.OnFixWordDictInfo(shop.GetLocalSaveWordDictInfoViaIndex(1));
  EXPECT_EQ(shop.CurrentType_Fix, "动物");
  // Tab 1 accepts the unchanged name of the dictionary being fixed, even though "水果" also has a
  // "同名".
  EXPECT_FALSE(shop.CheckLocalSameDictName("同名", 1));
  EXPECT_EQ(shop.AddEditingWord("鸡", 1), 0);
  // Renames the record in place and stores the edited words, with the added "鸡" in front.
  shop.FixLocalDict("家畜");
  shop.CleanCache();
  EXPECT_EQ(Listing(shop), (std::vector<std::string>{"水果/同名:苹果", "动物/家畜:鸡猫狗"}));

  // Accepted again, because "动物/同名" has meanwhile become "动物/家畜" and no longer clashes.
  EXPECT_TRUE(shop.DownloadDict(shared));
  // Deleting by record matters here: two dictionaries are called "同名", and a lookup by name could
  // hit the one in "水果".
  shop.DeleteLocalSaveDict(shop.GetLocalSaveWordDictInfoViaIndex(2));
  EXPECT_EQ(Listing(shop), (std::vector<std::string>{"水果/同名:苹果", "动物/家畜:鸡猫狗"}));
  shop.DeleteLocalSaveDict("同名");
  // An unknown name deletes nothing.
  shop.DeleteLocalSaveDict("没有");
  EXPECT_EQ(Listing(shop), (std::vector<std::string>{"动物/家畜:鸡猫狗"}));
  // One past the end gives a null pointer, which callers have to expect.
  EXPECT_EQ(shop.GetLocalSaveWordDictInfoViaIndex(1), nullptr);
}

TEST_F(WordShopTest, UploadRemovesExactlyTheUploadedDictionaryAndClearsRefusals) {
  WordShopContainer& shop = Start(settings);
  test::FakeCloudClient& cloud = SignIn();
  // 64 words is the least that may be uploaded.
  Make(shop, "水果", "同名", Many(64));
  shop.DownloadDict(Shared("动物", "同名", 1, 0, Many(64)));
  // An earlier refusal of the same name and category, left in my uploads to show when it is
  // cleared.
  UploadWordDictInfo refused = Shared("动物", "同名", 1);
  refused.Status = 2;
  refused.BlockReason = "含有违禁词";
  shop.MyUploadedDicts = {refused};

  cloud.ReplyWith("cl_uploadCustomWordDict", R"({"suc":false,"Msg":"重名","extraPassStatus":"1"})");
  // A refused upload changes nothing locally: both dictionaries stay, and so does the old refusal.
  EXPECT_EQ(Run(shop.UploadNewDict(shop.GetLocalSaveWordDictInfoViaIndex(1))).msg, "重名");
  EXPECT_EQ(shop.GetLocalSaveDictCount(), 2u);
  EXPECT_EQ(shop.MyUploadedDicts[0].Status, 2);

  shop.EdittingDict = "别的"; // what the create tab holds plays no part
  cloud.answers.erase("cl_uploadCustomWordDict");
  cloud.ReplyWith("cl_uploadCustomWordDict", R"({"suc":true,"extraPassStatus":"1"})");
  EXPECT_TRUE(Run(shop.UploadNewDict(shop.GetLocalSaveWordDictInfoViaIndex(1))).suc);
  ASSERT_EQ(shop.GetLocalSaveDictCount(), 1u);
  // The record that was uploaded is gone, while its namesake in "水果" stays.
  EXPECT_EQ(shop.GetLocalSaveWordDictInfoViaIndex(0)->TypeName, "水果");
  EXPECT_EQ(shop.MyUploadedDicts[0].Status, 0);
  EXPECT_EQ(shop.MyUploadedDicts[0].BlockReason, "");
  // The reply sends the status as the text "1"; it is kept as a number under the dictionary's
  // name.
  EXPECT_EQ(shop.PassExtraStatus.at("同名"), 1);

  // Nothing being fixed: no call at all.
  const std::size_t calls = cloud.calls.size();
  const UploadCustomWordDictResponse none = Run(shop.UploadFixingDict());
  EXPECT_FALSE(none.suc);
  EXPECT_EQ(none.msg, "");
  EXPECT_EQ(cloud.calls.size(), calls);
}

TEST_F(WordShopTest, AppliesListingAndMyUploadsReplies) {
  WordShopContainer& shop = Start(settings);
  test::FakeCloudClient& cloud = SignIn();
  cloud.ReplyWith("cl_getUploadedWordDict", R"({"suc":true,"UploadedDicts":[{"DictName":"甲","Status":1}],)"
                                            R"("PassExtraData":{"甲":1}})");
  // An entry from before the reply, to show that the reply's data is merged in and does not
  // replace the map.
  shop.PassExtraStatus = {{"乙", 1}};
  int done = 0;
  EXPECT_TRUE(Run(shop.GetUploadedDict([&done] { ++done; })).suc);
  EXPECT_EQ(done, 1);
  // Marks my uploads as in step with the cloud.
  EXPECT_TRUE(shop.SyncUploadFlag);
  ASSERT_EQ(shop.MyUploadedDicts.size(), 1u);
  EXPECT_EQ(shop.PassExtraStatus, (std::map<std::string, std::int32_t>{{"乙", 1}, {"甲", 1}}));

  cloud.ReplyWith("cl_queryCustomWordDict", R"({"suc":true,"UploadedDicts":[{"TypeName":"动物","DictName":"猫",)"
                                            R"("TimeStamp":5,"Words":["猫"]}]})");
  WordShopContainer::queryTimestamp = 77;
  // The null callback is allowed; the caller need not wait for completion that way.
  Run(shop.QueryCustomWordDict(0, 0, nullptr));
  EXPECT_EQ(shop.GetDictNameViaIndex("动物", 0), "猫");
  // A fetched dictionary is listed under its own category and under "全部" as well.
  EXPECT_EQ(shop.GetDictNameViaIndex("全部", 0), "猫");
  // A bad index and an unknown category both give an empty name instead of failing.
  EXPECT_EQ(shop.GetDictNameViaIndex("动物", 1), "");
  EXPECT_EQ(shop.GetDictNameViaIndex("植物", 0), "");
  EXPECT_EQ(WordShopContainer::queryWithoutWordsTimestamp, 77u); // the listing cursor follows the query's
  // The reply did carry words, but the listing copy drops them.
  EXPECT_FALSE(shop.QueryDictsWithoutWords_V2.Find("动物")->front().Words);

  // The first entry matches "动物/猫" from the query above with a newer stamp; the second shares the
  // name alone.
  cloud.ReplyWith("cl_searchCustomWordDict", R"({"suc":true,"UploadedDicts":[{"TypeName":"动物","DictName":"猫",)"
                                             R"("TimeStamp":6},{"TypeName":"其他","DictName":"猫","TimeStamp":7}]})");
  Run(shop.SearchWD("猫", nullptr));
  const auto& all = *shop.QueryDictsWithoutWords_V2.Find("全部");
  ASSERT_EQ(all.size(), 2u); // replaced by name and category, the other category's one added
  EXPECT_EQ(all[0].TimeStamp, 6u);
  EXPECT_EQ(all[1].TypeName, "其他");
  // The cursors are static and the fixture's destructor leaves them alone, so they go back to 0
  // here.
  WordShopContainer::queryTimestamp = 0;
  WordShopContainer::queryWithoutWordsTimestamp = 0;
}

TEST_F(WordShopTest, HotAndNewMarks) {
  struct Case {
    std::int32_t total, lastWeek, thisWeek;
    std::uint64_t stamp;
    bool hot, isNew;
  };
  const std::uint64_t begin = TcbData::BeginTimeStamp;
  // Hot needs 5000 uses in total or 500 over the two weeks: 250+249 misses by one and 250+250 just
  // makes it. New includes a stamp exactly 604'800'000 before the server time, while one unit
  // older is out.
  for (const Case& c : std::vector<Case>{
           {4999, 250, 249, begin - 604'800'001, false, false},
           {4999, 250, 250, begin - 604'800'001, true, false},
           {5000, 0, 0, begin - 604'800'000, true, true},
           {0, INT32_MAX, 1, begin + 1, false, false}, // the weekly sum wraps negative; a later stamp is not new
           {0, 0, 0, begin, false, true},
       }) {
    UploadWordDictInfo d = Shared("其他", "x", c.stamp, c.total);
    d.UseLastWeek = c.lastWeek;
    d.UseThisWeek = c.thisWeek;
    SCOPED_TRACE(testing::Message() << c.total << " " << c.lastWeek << "+" << c.thisWeek << " " << c.stamp);
    EXPECT_EQ(d.IsHot(), c.hot);
    EXPECT_EQ(d.IsNew(), c.isNew);
    // GetShowInfo must agree with the two marks and pass the name through.
    EXPECT_EQ(WordShopContainer::GetShowInfo(d), std::make_tuple(std::string("x"), c.hot, c.isNew));
  }
}

TEST_F(WordShopTest, SortsHotThenNewThenOlderFirstAndPutsOtherLast) {
  const std::uint64_t begin = TcbData::BeginTimeStamp;
  // 6000 uses make two of them hot. The small stamps lie far outside the new range, and begin
  // minus 10 or 20 lies inside it. Within a group the lower stamp comes first, so 200 precedes
  // 300.
  std::vector<UploadWordDictInfo> list{
      Shared("a", "old", 100), Shared("a", "new-late", begin - 10), Shared("a", "hot-late", 300, 6000),
      Shared("a", "older", 50), Shared("a", "hot-early", 200, 6000), Shared("a", "new-early", begin - 20)};
  WordShopContainer::SortWD(list);
  std::vector<std::string> names;
  for (const auto& d : list) names.push_back(d.DictName);
  EXPECT_EQ(names, (std::vector<std::string>{"hot-early", "hot-late", "new-early", "new-late", "older", "old"}));

  // Duplicates collapse and "其他" goes last, but the rest need not keep their order: in the first
  // case B ends up ahead of A.
  for (const auto& [in, out] : std::vector<std::pair<Words, Words>>{
           {{"其他", "A", "其他", "B"}, {"B", "A", "其他"}},
           {{"A", "其他", "B"}, {"A", "B", "其他"}},
           {{"A", "B", "其他"}, {"A", "B", "其他"}},
           {{"A", "A"}, {"A"}},
           {{}, {}},
       }) {
    Words options = in;
    WordShopContainer::SortOther2Last(options);
    EXPECT_EQ(options, out);
  }
}

} // namespace
} // namespace qb
