// The room dictionary picker headless: choosing through the row buttons' handler, the tabs and the empty-category
// notice, the delayed and gated page fetch with its cursor, the local and the server search with the moderation
// alongside, and a screenshot (word_dict_picker.png).
#include "content/WordDictSelectView.h"
#include "content/WordShopContainer.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/core/Log.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbUtil.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/FakeCloudClient.h"

namespace qb {
namespace {

using Names = std::vector<std::string>;

// The picker is already open on two chosen names when a test body starts, and the fake server has
// one page of shared dictionaries ready. Much of what the picker uses is static and outlives the
// scene, so whatever a test changes there has to be put back in TearDown.
class WordDictSelectViewTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    log::SetStderrEnabled(false);
    // The order matters: "其他" stands right after "全部", which makes its "职业" the default for an
    // empty selection, and it stands before "生活", so the check that it ends up last in the
    // drop-down proves a move.
    UserInfo::dictionarySelectionV2 = {
        {"全部", {"成语", "动物", "水果", "电影", "明星", "动漫", "食物", "职业"}},
        {"其他", {"职业"}},
        {"生活", {"成语", "动物", "水果", "电影", "明星", "动漫", "食物"}},
    };
    UserInfo::officalHotWDs = {"成语"};
    UserInfo::officalNewWDs = {"动漫"};
    auto fake = std::make_unique<test::FakeCloudClient>();
    // The raw pointer is taken before ownership moves into TcbUtil, and it must not be used once
    // TearDown has reset App.
    cloud = fake.get();
    cloud->signedIn = true;
    TcbUtil::Init(std::move(fake), "env-test");
    // The lower stamp, 800, is what the page test expects as the next cursor.
    cloud->ReplyWith("cl_queryCustomWordDict", R"({"suc":true,"UploadedDicts":[)"
                                               R"({"TypeName":"宠物","DictName":"猫猫狗狗","TimeStamp":900,"UseTotal":6000},)"
                                               R"({"TypeName":"宠物","DictName":"鱼","TimeStamp":800}]})");
    WordShopContainer::Build(*canvas, &settings);
    SimpleAlertView::Build(*canvas);
    view = &WordDictSelectView::Build(*canvas, {0, 0}, {960, 1500});
    view->ReloadData("动物#水果");
    // Activation starts the wait for the first page, so the page test can count frames without
    // opening anything itself.
    view->gameObject().SetActive(true);
    Shot();
  }
  void TearDown() override {
    TcbUtil::App.reset();
    UserInfo::dictionarySelectionV2.clear();
    UserInfo::officalHotWDs.clear();
    UserInfo::officalNewWDs.clear();
    // The search test swaps these static hooks for lambdas; without the reset its canned verdicts
    // would reach later tests.
    WordDictSelectView::filterText = WordFilter::Filt;
    WordDictSelectView::auditText = WordCheck::Filt;
    WordDictSelectView::searchingWordDictName.clear();
    // The page test expects its first request to carry timeStamp 0, which a cursor left over from
    // another test would break.
    WordShopContainer::queryTimestamp = WordShopContainer::queryWithoutWordsTimestamp = 0;
    log::SetStderrEnabled(true);
    ScreenshotTest::TearDown();
  }
  // Frames of 1/60 s without reading the picture back.
  void Frames(double seconds) {
    // The clock moves before the frame runs, so the frame sees the new time. 1.4 s comes to about
    // 84 frames.
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      clock.Advance(1.0 / 60.0);
      engine->RunFrame();
    }
  }
  // Counts from SetUp onwards, so expectations after a second request are running totals.
  int Calls(const std::string& name) const {
    int n = 0;
    for (const auto& c : cloud->calls) n += c.name == name;
    return n;
  }
  // An unknown name gives Shown().size(), an index past the end, which OnWordClicked ignores; a
  // wrong name then shows up as a failed expectation.
  std::size_t IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < view->Shown().size(); ++i)
      if (view->Shown()[i].name == name) return i;
    return view->Shown().size();
  }
  // Reading leaves the toast up, so an earlier message can be read again until another replaces
  // it.
  std::string Toast() const {
    SimpleAlertView* toast = SimpleAlertView::instance;
    return toast && toast->gameObject().activeSelf() && toast->text.Get() ? toast->text->text() : std::string();
  }
  // A category that is missing from the options yields options.size() as the value, so pick one
  // that the catalogue or a fetched page supplies.
  void Pick(const std::string& category) {
    const auto& options = view->Options();
    view->dp->SetValue(static_cast<int>(std::find(options.begin(), options.end(), category) - options.begin()));
  }

  MemorySettingsStore settings;
  test::FakeCloudClient* cloud = nullptr;
  WordDictSelectView* view = nullptr;
};

TEST_F(WordDictSelectViewTest, ChoosingKeepsOneToThree) {
  Pick("生活");
  EXPECT_EQ(view->Title->text(), "词库选择 2/3");
  // Clicking a chosen name drops it: "动物#水果" becomes "动物".
  view->OnWordClicked(IndexOf("水果"));
  view->OnWordClicked(IndexOf("动物")); // the last one stays
  EXPECT_EQ(view->GetSelectWords(), "动物");
  EXPECT_EQ(view->Title->text(), "词库选择 1/3");
  view->OnWordClicked(IndexOf("成语"));
  view->OnWordClicked(IndexOf("电影"));
  // Three are chosen by now, so this fourth click is refused with a toast and the selection keeps
  // its order of choosing.
  view->OnWordClicked(IndexOf("明星"));
  EXPECT_EQ(Toast(), "最多可选择三个词库!");
  EXPECT_EQ(view->GetSelectWords(), "动物#成语#电影");
  view->OnWordClicked(99); // past the end
  EXPECT_EQ(view->GetSelectWords(), "动物#成语#电影");
  view->ReloadData("");
  EXPECT_EQ(view->GetSelectWords(), "职业"); // the catalogue's first name outside "全部"
}

TEST_F(WordDictSelectViewTest, TabsRowsAndTheEmptyNotice) {
  Pick("生活");
  EXPECT_EQ(view->scroller->NumberOfCells(), 3); // seven names, three to a row
  EXPECT_FALSE(view->NonData->activeSelf());
  // The second tab is empty here because no frames have run towards the delayed fetch, so no
  // shared dictionary has arrived.
  view->Toggles[1]->SetIsOn(true);
  EXPECT_TRUE(view->Shown().empty());
  EXPECT_TRUE(view->NonData->activeSelf());
  view->Toggles[0]->SetIsOn(true);
  EXPECT_FALSE(view->NonData->activeSelf());
}

TEST_F(WordDictSelectViewTest, PageFetchIsDelayedGatedAndMovesTheCursor) {
  Frames(1.4);
  EXPECT_EQ(Calls("cl_queryCustomWordDict"), 0);
  view->gameObject().SetActive(false);
  view->gameObject().SetActive(true); // reopened while the request is pending: no second request
  // 1.4 s plus 0.3 s passes the delay counted from the first opening. Had reopening restarted the
  // wait, there would be no call yet.
  Frames(0.3);
  EXPECT_EQ(Calls("cl_queryCustomWordDict"), 1);
  EXPECT_EQ(cloud->calls.back().argumentJson, R"({"timeStamp":0,"withoutWords":1})");
  // The reply is applied by a routine, so a few more frames must pass before the cursor and the
  // options are read.
  Frames(0.2);
  EXPECT_EQ(WordShopContainer::queryWithoutWordsTimestamp, 800u);
  const auto& options = view->Options();
  EXPECT_NE(std::find(options.begin(), options.end(), "宠物"), options.end());
  EXPECT_EQ(options.back(), "其他");
  // Staying open does not ask again; the next request below comes from reopening.
  Frames(2);
  EXPECT_EQ(Calls("cl_queryCustomWordDict"), 1);

  cloud->answers.erase("cl_queryCustomWordDict");
  // The old answer is erased first, so that the next request meets the empty page.
  cloud->ReplyWith("cl_queryCustomWordDict", R"({"suc":true,"UploadedDicts":[]})");
  view->gameObject().SetActive(false);
  view->gameObject().SetActive(true);
  Frames(1.7);
  EXPECT_EQ(cloud->calls.back().argumentJson, R"({"timeStamp":800,"withoutWords":1})");
  EXPECT_EQ(WordShopContainer::queryWithoutWordsTimestamp, 0u); // an empty page starts again from the newest
}

TEST_F(WordDictSelectViewTest, SearchLocallyThenOnTheServerWithModerationAlongside) {
  Frames(2); // the first page is in
  WordDictSelectView::filterText = [](std::string text, WordFilter::Callback cb) -> Routine {
    // A result that differs from the input marks the text as flagged: "坏词" comes back as "**",
    // anything else unchanged.
    cb(text == "坏词" ? std::optional<std::string>("**") : std::optional<std::string>(text));
    co_return;
  };
  WordDictSelectView::auditText = [](std::string, std::string, WordCheck::Callback cb) -> Routine {
    // Code 0 lets each text through, which leaves the verdict to the filter above.
    cb(0, "");
    co_return;
  };
  view->SearchInputField->SetText("猫猫");
  // "猫猫" is part of "猫猫狗狗" on the fetched page, so the search moves to that dictionary's tab and
  // category without a server call.
  view->OnSearchBtnClicked();
  EXPECT_EQ(view->ShownTab(), word_dict_select::Tab::Shared);
  EXPECT_EQ(view->currentType, "宠物");
  EXPECT_EQ(Calls("cl_searchCustomWordDict"), 0); // found locally

  cloud->ReplyWith("cl_searchCustomWordDict",
                   R"({"suc":true,"UploadedDicts":[{"TypeName":"地理","DictName":"山川河流","TimeStamp":5}]})");
  view->SearchInputField->SetText("山川");
  view->OnSearchBtnClicked();
  Frames(0.2);
  EXPECT_EQ(Calls("cl_searchCustomWordDict"), 1);
  EXPECT_EQ(view->currentType, "地理");
  EXPECT_EQ(view->Shown().at(0).name, "山川河流");

  // A flagged text suppresses the server's failure message.
  cloud->answers.erase("cl_searchCustomWordDict");
  cloud->ReplyWith("cl_searchCustomWordDict", R"({"suc":false,"msg":"没有找到"})");
  view->SearchInputField->SetText("坏词");
  view->OnSearchBtnClicked();
  // Moderation and the server search both run for this text; the frames let the two answers arrive
  // before the toast is read.
  Frames(0.2);
  EXPECT_TRUE(view->isWordFilter);
  EXPECT_EQ(Toast(), "输入内容涉及违规词汇");
  view->SearchInputField->SetText("无此词库");
  // The same failure reply is now shown, so the flag from the previous search does not linger.
  view->OnSearchBtnClicked();
  Frames(0.2);
  EXPECT_EQ(Toast(), "没有找到");
}

TEST_F(WordDictSelectViewTest, Screenshot) {
  Frames(2);
  Pick("生活");
  view->OnWordClicked(IndexOf("成语"));
  view->SearchInputField->SetText("动");
  // The searched name is set directly because no search is run here; the reload then lets the rows
  // take it up.
  WordDictSelectView::searchingWordDictName = "动";
  view->scroller->ReloadDataKeepPosition();
  Frames(0.5);
  const qb::Image shot = Shot();
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(shot, "word_dict_picker.png"));
  // A coarse check that the region is not blank; the picture is not compared with a stored one.
  EXPECT_GT(Inked(shot, 40, 120, 500, 860), 2000);
}

} // namespace
} // namespace qb
