// The room dictionary picker's rules: the room's text both ways, choosing, the shown lists and their rows, the
// category options, the paging cursor and the six passes of the local search.
#include "content/WordDictSelectRules.h"
#include "engine/store/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace qb::word_dict_select {
namespace {

using Names = std::vector<std::string>;

UploadWordDictInfo Listed(std::string type, std::string name, std::uint64_t stamp, std::int32_t total = 0) {
  UploadWordDictInfo d;
  d.TypeName = std::move(type);
  d.DictName = std::move(name);
  d.TimeStamp = stamp;
  d.UseTotal = total;
  return d;
}

TEST(WordDictSelectRulesTest, RoomTextBothWays) {
  const Catalogue catalogue{{"全部", {"总"}}, {"动物", {}}, {"水果", {"苹果词库", "香蕉"}}};
  for (const auto& [text, names] : std::vector<std::pair<std::string, Names>>{
           {"A##B#", {"A", "B"}},
           {"", {}},
           {"#", {}},
           {"A#A#B", {"A", "B"}},
           {"A#B#C#D", {"A", "B", "C"}},
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseSelection(text), names);
  }
  EXPECT_EQ(JoinSelection({"A", "B"}, catalogue), "A#B");
  EXPECT_EQ(JoinSelection({}, catalogue), "苹果词库"); // the all-categories entry and empty categories skipped
  EXPECT_EQ(JoinSelection({}, {{"全部", {"总"}}}), "乱七八糟");
}

TEST(WordDictSelectRulesTest, Choosing) {
  struct Case {
    const char* name;
    Names before;
    std::string tapped;
    Choice choice;
    Names after;
  };
  for (const Case& c : std::vector<Case>{
           {"remove the second", {"A", "B"}, "B", Choice::Removed, {"A"}},
           {"the last one stays", {"A"}, "A", Choice::OnlyOne, {"A"}},
           {"add at the end", {"A"}, "C", Choice::Added, {"A", "C"}},
           {"a fourth", {"A", "B", "C"}, "D", Choice::Full, {"A", "B", "C"}},
           {"past the end of the list", {"A"}, "", Choice::Ignored, {"A"}},
           {"a name the room's text cannot carry", {"A"}, "X#Y", Choice::Ignored, {"A"}},
       }) {
    SCOPED_TRACE(c.name);
    Names chosen = c.before;
    EXPECT_EQ(Choose(chosen, c.tapped), c.choice);
    EXPECT_EQ(chosen, c.after);
  }
  EXPECT_EQ(Title(1), "词库选择 1/3");
}

class WordDictSelectRulesStoreTest : public ::testing::Test {
protected:
  WordDictSelectRulesStoreTest() : store(&settings) {
    store.InitQueryDicts();
    UploadWordDictInfo withWords = Listed("动物", "猫狗大全", 30);
    withWords.Words = Names{"猫"};
    store.AddMoreDict({withWords});
    store.AddMoreDictWithoutWords({Listed("动物", "熊猫", 10, 9000), Listed("其他", "水果杂烩", 20)});
  }
  MemorySettingsStore settings;
  WordShopContainer store;
  const Catalogue catalogue{{"全部", {"水果", "动物园", "一", "二", "三", "四", "五"}},
                            {"其他", {"水果"}},
                            {"杂项", {"动物园", "一", "二", "三", "四", "五", "六"}}};
};

TEST_F(WordDictSelectRulesStoreTest, ShownListsRowsAndCategories) {
  const std::vector<Entry> official = ShownList(Tab::Official, "杂项", catalogue, {"一"}, {"一", "二"}, &store);
  ASSERT_EQ(official.size(), 7u);
  EXPECT_EQ(RowCount(official.size()), 3); // the third row holds one button
  EXPECT_EQ(official[1], (Entry{"一", true, false}));
  EXPECT_EQ(official[2], (Entry{"二", false, true}));
  EXPECT_TRUE(ShownList(Tab::Official, "动物", catalogue, {}, {}, &store).empty()); // only the store knows it
  EXPECT_TRUE(ShownList(Tab::Shared, "杂项", catalogue, {}, {}, &store).empty());
  const std::vector<Entry> shared = ShownList(Tab::Shared, "动物", catalogue, {}, {}, &store);
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0], (Entry{"熊猫", true, false})); // hot first
  EXPECT_EQ(RowCount(0), 0);

  EXPECT_EQ(Categories(catalogue, &store), (Names{"全部", "动物", "杂项", "其他"}));
  Names options = Categories(catalogue, &store);
  AddCategories(options, {Listed("植物", "树", 1), Listed("动物", "鸟", 2)});
  EXPECT_EQ(options, (Names{"全部", "动物", "杂项", "植物", "其他"}));
}

TEST_F(WordDictSelectRulesStoreTest, PagingCursor) {
  EXPECT_EQ(NextCursor(500, {}), 0u);
  EXPECT_EQ(NextCursor(0, {Listed("a", "x", 300), Listed("a", "y", 200)}), 200u);
  EXPECT_EQ(NextCursor(100, {Listed("a", "x", 300)}), 100u);
}

TEST_F(WordDictSelectRulesStoreTest, LocalSearchExactBeforeContainedOfficialBeforeShared) {
  store.AddMoreDictWithoutWords({Listed("其他", "动物园", 5)}); // shared and official
  struct Case {
    const char* text;
    std::optional<Hit> hit;
  };
  for (const Case& c : std::vector<Case>{
           {"动物园", Hit{"杂项", Tab::Official, 0}},   // both official and shared: official
           {"水果杂烩", Hit{"其他", Tab::Shared, 1}}, // exact shared beats the official "水果" containing nothing
           {"猫狗大全", Hit{"动物", Tab::Shared, 1}}, // with words, positioned in the word-less list (after the hot one)
           {"五", Hit{"杂项", Tab::Official, 5}},
           {"杂烩", Hit{"其他", Tab::Shared, 1}},      // contained
           {"猫", Hit{"动物", Tab::Shared, 1}},
           {"总", std::nullopt},                       // only in the all-categories entry
           {"鲸", std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LocalSearch(c.text, catalogue, &store), c.hit);
  }
  // An exact shared name wins over an official name that merely contains the text.
  const Catalogue containing{{"杂项", {"大熊猫"}}};
  EXPECT_EQ(LocalSearch("熊猫", containing, &store), (Hit{"动物", Tab::Shared, 0}));
}

} // namespace
} // namespace qb::word_dict_select
