// The word workshop headless: its rules as tables (review states of my uploads, report timing), the navigation of
// the shell, the editor's word and name checks with the moderation in front of them, saving new and fixed
// dictionaries, uploads within the limits, my uploads with their review states, and the shared list with its
// paging, detail page and reports; pictures of every page (workshop*.png).
#include "content/CreateDictView.h"
#include "content/LocalDictView.h"
#include "content/QueryDictView.h"
#include "content/UploadDictView.h"
#include "content/WordShopContainer.h"
#include "content/WorkShopView.h"
#include "content/WorkshopRules.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/SimpleAlertView.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/FakeCloudClient.h"

#include <chrono>

namespace qb {
namespace {

using Words = std::vector<std::string>;

// n distinct words of two common characters.
Words MakeWords(std::size_t n) {
  Words words;
  for (std::size_t i = 0; i < n; ++i) {
    std::string w;
    // The first character varies with i and the second is fixed, so the words differ. A shorter
    // list is the beginning of a longer one, which the tests use to get duplicates.
    utf8::Append(w, 0x4E00 + static_cast<char32_t>(i));
    utf8::Append(w, 0x4E8C);
    words.push_back(w);
  }
  return words;
}

TEST(WorkshopRulesTest, TheReviewStateOfAnUpload) {
  // Status 0 waits whatever old reason is left. For status 1 a block reason is looked at before
  // the extra mark, so a reason together with mark 1 reads as a refused update. Other values, such
  // as 7, count as refused.
  struct Case {
    int status;
    const char* reason;
    std::optional<int> extra;
    workshop::ReviewState state;
  } cases[] = {
      {0, "", std::nullopt, {"待审核", workshop::ReviewIcon::Waiting, false}},
      {0, "旧的理由", 1, {"待审核", workshop::ReviewIcon::Waiting, false}},
      {1, "", 1, {"待审核更新", workshop::ReviewIcon::Waiting, true}},
      {1, "", std::nullopt, {"已通过", workshop::ReviewIcon::Passed, true}},
      {1, "", 0, {"已通过", workshop::ReviewIcon::Passed, true}},
      {1, "含有违禁词", 1, {"更新未通过", workshop::ReviewIcon::Blocked, true}},
      {2, "", std::nullopt, {"未通过", workshop::ReviewIcon::Blocked, true}},
      {7, "x", std::nullopt, {"未通过", workshop::ReviewIcon::Blocked, true}},
  };
  for (const Case& c : cases) {
    UploadWordDictInfo wdi;
    wdi.DictName = "猫狗";
    wdi.Status = static_cast<std::uint8_t>(c.status);
    wdi.BlockReason = c.reason;
    std::map<std::string, std::int32_t> extra;
    // No entry and an entry of 0 are separate cases, so the entry is added just when the case has
    // one.
    if (c.extra) extra["猫狗"] = *c.extra;
    // Another dictionary's mark is always present and must not influence the result.
    extra["别的"] = 1;
    EXPECT_EQ(workshop::RowState(wdi, extra), c.state) << c.status << " " << c.reason;
  }
}

TEST(WorkshopRulesTest, AReportGoesOutOncePerFiveMinutes) {
  // The last report was at 10'000. At 300 s it is still held back and at 301 s it goes out. A
  // clock that is 5 s behind the last report also holds it back. The full-width space U+3000
  // counts as blank.
  struct Case {
    std::int64_t since;
    const char* reason;
    workshop::ReportStep step;
  } cases[] = {
      {300, "低俗", workshop::ReportStep::Throttled}, {301, "低俗", workshop::ReportStep::Send},
      {301, " \t ", workshop::ReportStep::Blank},     {301, "\u3000", workshop::ReportStep::Blank},
      {301, "", workshop::ReportStep::Blank},         {-5, "低俗", workshop::ReportStep::Throttled},
  };
  for (const Case& c : cases) EXPECT_EQ(workshop::DecideReport(10'000 + c.since, 10'000, c.reason), c.step) << c.since;
}

// The whole workshop is built over one in-memory store and a signed-in fake cloud, and the tests
// call the handlers of its buttons. Word moderation is replaced by stubs, one of which can
// withhold its answer until the test gives it.
class WorkShopViewTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    log::SetStderrEnabled(false);
    // The time of the last report is saved through the current store, so the shared-list test can
    // read it from here.
    SettingsStore::SetCurrent(&settings);
    // The editor offers these categories without "全部": index 0 is "动物" and index 1 is "综合".
    UserInfo::dictionarySelectionV2 = {{"全部", {"乱七八糟", "动物"}}, {"动物", {"动物"}}, {"综合", {"乱七八糟"}}};
    auto fake = std::make_unique<test::FakeCloudClient>();
    cloud = fake.get();
    cloud->signedIn = true;
    TcbUtil::Init(std::move(fake), "env-test");
    // The signed-in user is "uuid-1", so a shared dictionary with that userId counts as my own.
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid-1"), "CUSTOM"};
    // The lambda captures the fixture and sits in a static hook, so TearDown has to replace it
    // before the fixture goes away.
    CreateDictView::filterText = [this](std::string text, WordFilter::Callback cb) -> Routine {
      if (holdFilter) {
        // Copies the callback and the text, since the routine ends here and the test calls held()
        // later. A held answer returns the text unchanged, which means it passes.
        held = [cb, text] { cb(text); };
        co_return;
      }
      // Any text containing "笨蛋" comes back changed and so counts as flagged.
      cb(text.find("笨蛋") != std::string::npos ? std::optional<std::string>("**") : std::optional<std::string>(text));
      co_return;
    };
    CreateDictView::auditText = [](std::string, std::string, WordCheck::Callback cb) -> Routine {
      cb(0, "");
      co_return;
    };
    store = &WordShopContainer::Build(*canvas, &settings);
    shell = &WorkShopView::Build(*canvas);
    DialogMasks& mask = DialogMasks::Build(*canvas);
    dialog = &ErrorDialog::Build(*canvas, mask);
    // The shell is built before the dialog exists, so the dialog is handed over here.
    shell->dialog = dialog;
    SimpleAlertView::Build(*canvas);
    Shot();
  }
  void TearDown() override {
    TcbUtil::App.reset();
    TcbData::UserInfo.reset();
    UserInfo::dictionarySelectionV2.clear();
    CreateDictView::filterText = WordFilter::Filt;
    CreateDictView::auditText = WordCheck::Filt;
    WordShopContainer::queryTimestamp = WordShopContainer::queryWithoutWordsTimestamp = 0;
    // A report time left behind would hold back the first report of a later test.
    WordDictDetailView::LastReportDate = 0;
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
    ScreenshotTest::TearDown();
  }
  void Frames(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      clock.Advance(1.0 / 60.0);
      engine->RunFrame();
    }
  }
  // Hides the toast after reading it, so a message is read once and the same text seen again
  // proves that a new toast was shown.
  std::string Toast() {
    SimpleAlertView* toast = SimpleAlertView::instance;
    std::string text = toast && toast->gameObject().activeSelf() && toast->text.Get() ? toast->text->text() : "";
    SimpleAlertView::Hide();
    return text;
  }
  // The open dialog's text, closing it; empty when none is open.
  std::string Dialog() {
    if (!dialog->gameObject().activeSelf()) return {};
    // The text is copied before the click that closes the dialog.
    std::string text(dialog->messageText->text());
    dialog->OnClickYes();
    return text;
  }
  int Calls(const std::string& name) const {
    int n = 0;
    for (const auto& c : cloud->calls) n += c.name == name;
    return n;
  }
  // Makes a dictionary directly in the store, past the editor's checks, so sizes that the editor
  // refuses are possible. The last record of the category is the new one as long as the name is
  // new there, since an existing name is replaced in place. The pointer is shared with the store,
  // so later edits show through it.
  WordShopContainer::DictPtr Local(const std::string& type, const std::string& name, Words words) {
    store->CurrentType = type;
    store->EdittingDict = name;
    store->EditingWords = std::move(words);
    store->CreateLocalDict();
    store->CleanCache();
    return store->MyLocalSaveDicts[type].back();
  }
  void Save(const std::string& name) {
    SdlImageCodec codec;
    // Several pictures are taken before the one that is kept, which gives the page time to settle.
    for (int i = 0; i < 10; ++i) Shot();
    // A failed assertion here leaves this helper and not the calling test.
    ASSERT_TRUE(codec.SavePng(Shot(), name));
  }
  CreateDictView& Editor() { return *shell->createDictView; }
  LocalDictView& LocalList() { return *shell->localDictView; }
  // Types into the input of the tab that is showing, without its change handler, and then presses
  // add.
  void AddWord(const std::string& word) {
    Editor().NewWords[static_cast<std::size_t>(Editor().GetToggleIndex())]->SetTextWithoutNotify(word);
    Editor().OnAddWordClick();
  }
  // Rows exist after the scroller has laid them out, so run a frame or two after opening the list.
  // A missing row makes at() throw.
  const LocalDictNodeView& LocalRow(int i) {
    return *static_cast<const LocalDictNodeView*>(LocalList().scroller->ActiveCellViews().at(static_cast<std::size_t>(i)));
  }

  MemorySettingsStore settings;
  test::FakeCloudClient* cloud = nullptr;
  WordShopContainer* store = nullptr;
  WorkShopView* shell = nullptr;
  ErrorDialog* dialog = nullptr;
  // Set while a test wants the filter's answer held back.
  bool holdFilter = false;
  std::function<void()> held;
};

TEST_F(WorkShopViewTest, TheShellLeadsToThePagesAndBack) {
  shell->Open();
  Save("workshop.png");
  EXPECT_TRUE(shell->BaseView->activeSelf());
  shell->OnCreateButtonClick();
  EXPECT_FALSE(shell->BaseView->activeSelf());
  EXPECT_TRUE(Editor().gameObject().activeSelf());
  // A click beside the window goes back one step: from a page to the base page, and from there it
  // closes the shell.
  shell->OnBgClicked();
  EXPECT_TRUE(shell->BaseView->activeSelf());
  EXPECT_FALSE(Editor().gameObject().activeSelf());
  shell->OnBgClicked();
  EXPECT_FALSE(shell->IsOpen()) << "beside the base page the window closes";

  const WordShopContainer::DictPtr cats = Local("动物", "猫狗", MakeWords(3));
  shell->Open();
  // False opens the list for managing, with upload and delete; the fix tab uses it for choosing
  // instead.
  shell->OnLocalButtonClick(false);
  Frames(0.1);
  ASSERT_EQ(LocalList().scroller->NumberOfCells(), 1);
  EXPECT_TRUE(LocalRow(0).uploadBt->gameObject().activeSelf());
  EXPECT_TRUE(LocalRow(0).delBt->gameObject().activeSelf());
  Save("workshop_local.png");

  // The fix tab chooses its dictionary from the local list, which then offers neither upload nor delete; beside
  // it the editor comes back as it was.
  shell->BackToBase();
  shell->OnCreateButtonClick();
  Editor().Toggles[1]->SetIsOn(true);
  EXPECT_EQ(Editor().FixDictText->text(), "暂未选择词库");
  // Without a chosen dictionary there is no name to edit, so the field is locked.
  EXPECT_FALSE(Editor().FixDictText->interactable);
  AddWord("猫");
  EXPECT_EQ(Dialog(), "请先选择一个现有词库");
  Editor().OnGotoSelectSavedDict(true);
  Frames(0.1);
  // The editor is hidden, not closed, which lets the click beside the list bring it back on the
  // same tab.
  EXPECT_FALSE(Editor().gameObject().activeSelf());
  EXPECT_FALSE(LocalRow(0).uploadBt->gameObject().activeSelf());
  EXPECT_FALSE(LocalRow(0).delBt->gameObject().activeSelf());
  shell->OnBgClicked();
  EXPECT_TRUE(Editor().gameObject().activeSelf());
  EXPECT_FALSE(LocalList().gameObject().activeSelf());
  EXPECT_EQ(Editor().GetToggleIndex(), 1) << "shown again, not reset";

  // Editing from the list opens the fix tab on that dictionary.
  shell->OnLocalButtonClick(true);
  shell->OnEditDictButtonClick(cats);
  EXPECT_EQ(Editor().GetToggleIndex(), 1);
  EXPECT_EQ(Editor().FixDictText->text(), "猫狗");
  EXPECT_TRUE(Editor().FixDictText->interactable);
  // The dictionary's three words fill one row.
  EXPECT_EQ(Editor().NewWordsView[1]->scroller->NumberOfCells(), 1);
  shell->OpenCreateInfo();
  EXPECT_TRUE(shell->InfoLayer->activeSelf());
  shell->CloseCreateInfo();

  // A delete removes that very dictionary, without asking.
  shell->BackToBase();
  shell->OnLocalButtonClick(false);
  // The handler takes the record itself, so a namesake elsewhere would not be at risk.
  LocalList().OnDeleteDict(cats);
  EXPECT_EQ(store->GetLocalSaveDictCount(), 0u);
  EXPECT_TRUE(LocalList().NonData->activeSelf());
}

TEST_F(WorkShopViewTest, WordsAreCheckedThenScreenedThenAdded) {
  shell->Open();
  shell->OnCreateButtonClick();
  // "abcdefg" breaks both rules, with seven characters and none of them Chinese, and gets the
  // length message. The last case does the same with four characters that take two UTF-16 units
  // each.
  struct Case {
    const char* word;
    const char* message;
  } cases[] = {
      {"abcdefg", "最多支持6个汉字"}, // the length comes first
      {"", "请先输入词语"},
      {"猫a", "请输入不含有生僻字的中文词语"},
      {"\U00020000\U00020000\U00020000\U00020000", "最多支持6个汉字"}, // eight UTF-16 units
  };
  for (const Case& c : cases) {
    AddWord(c.word);
    EXPECT_EQ(Dialog(), c.message) << c.word;
  }
  AddWord("小猫");
  EXPECT_EQ(store->EditingWords, (Words{"小猫"}));
  EXPECT_EQ(Editor().NewWords[0]->text(), "") << "an added word leaves the input";
  AddWord("小猫");
  // Malformed input opens a dialog, while a duplicate, a flagged word or a full list shows a
  // toast.
  EXPECT_EQ(Toast(), "不能添加重复的词语");
  AddWord("大笨蛋");
  EXPECT_EQ(Toast(), "输入内容涉及违规词汇");
  EXPECT_EQ(store->EditingWords->size(), 1u);

  // One word under moderation at a time.
  holdFilter = true;
  AddWord("小狗");
  EXPECT_TRUE(Editor().isSending);
  // Refused because "小狗" is still waiting, so the held callback is not replaced and "小鸡" is never
  // added.
  AddWord("小鸡");
  EXPECT_EQ(Toast(), "上一个词语正在验证中");
  // Delivers the withheld verdict. The word goes to the front of the list, since the newest comes
  // first.
  held();
  Frames(0.1);
  EXPECT_FALSE(Editor().isSending);
  EXPECT_EQ(store->EditingWords, (Words{"小狗", "小猫"}));
  holdFilter = false;

  // Seven words make three rows; the ninety-first is refused; a delete takes the word shown at that place.
  for (const std::string& w : MakeWords(5)) store->AddEditingWord(w, 0);
  // The words went straight into the store, so the view has to be told; two plus five make the
  // seven.
  Editor().NewWordsView[0]->Refresh();
  EXPECT_EQ(Editor().NewWordsView[0]->scroller->NumberOfCells(), 3);
  Save("workshop_editor.png");
  // Index 6 is the last place and holds "小猫", the oldest word, so "小狗" becomes the last.
  Editor().OnDelWordClicked(6);
  EXPECT_EQ(store->EditingWords->back(), "小狗");
  // Six words are left. The first five of these are duplicates, the next 84 fill the list to 90,
  // and the last one is refused.
  for (const std::string& w : MakeWords(90)) store->AddEditingWord(w, 0);
  ASSERT_EQ(store->EditingWords->size(), 90u);
  AddWord("最后");
  EXPECT_EQ(Toast(), "不能再继续添加词语");
}

TEST_F(WorkShopViewTest, SavingANewDictionaryAndAFixedOne) {
  const WordShopContainer::DictPtr cats = Local("动物", "猫狗", MakeWords(3));
  shell->Open();
  shell->OnCreateButtonClick();
  // The checks run on save, and each refusal opens a dialog and leaves the editor as it was for
  // the next case.
  struct Case {
    std::string name;
    const char* message;
  } cases[] = {
      {"一二三四五六七八九十一二三四五", "词库名称最多支持14个汉字"},
      {"", "词库名称还未填写"},
      {"my词库", "请输入不含有生僻字的中文词语"},
      {"猫狗", "本地保存的词库中已有名为:[猫狗]的词库，请修改其他名称"}, // another category's name
  };
  for (const Case& c : cases) {
    Editor().NewDict->SetTextWithoutNotify(c.name);
    Editor().OnSaveButtonClick();
    EXPECT_EQ(Dialog(), c.message) << c.name;
  }
  Editor().NewDict->SetTextWithoutNotify("一二三四五六七八九十一二三四");
  // Asks for the check alone, without saving; it passes although no word has been added yet.
  EXPECT_TRUE(Editor().CheckDictValid(0)) << "fourteen characters are allowed";

  // The name and category checked are the ones saved, whatever the inputs hold when moderation answers.
  AddWord("词语");
  // Chooses "综合", the second category, so that a later change of the drop-down would be noticed.
  Editor().dp->SetValue(1);
  ASSERT_EQ(Editor().dp->options[1].text, "综合");
  Editor().NewDict->SetTextWithoutNotify("新词库");
  holdFilter = true;
  Editor().OnSaveButtonClick();
  // While moderation is pending, the inputs are changed to "猫狗" in "动物", the existing dictionary.
  // If the save read the inputs again, it would replace that one.
  Editor().NewDict->SetTextWithoutNotify("猫狗");
  Editor().dp->SetValue(0);
  held();
  Frames(0.1);
  holdFilter = false;
  EXPECT_EQ(Toast(), "保存自定义词库成功");
  // Asserted before back() is used on the category below.
  ASSERT_NE(store->MyLocalSaveDicts.Find("综合"), nullptr);
  const WordShopContainer::DictPtr made = store->MyLocalSaveDicts["综合"].back();
  EXPECT_EQ(made->DictName, "新词库");
  EXPECT_EQ(made->Words, (Words{"词语"}));
  EXPECT_EQ(cats->Words.size(), 3u) << "the same-named dictionary elsewhere is untouched";
  EXPECT_FALSE(Editor().gameObject().activeSelf());
  EXPECT_TRUE(LocalList().gameObject().activeSelf()) << "after a save the local list shows";

  // The fix tab may keep the dictionary's own name; its words change in place.
  shell->OnEditDictButtonClick(cats);
  AddWord("小猫");
  // The fix tab works on the record itself, so the fourth word is there before the save button is
  // pressed.
  EXPECT_EQ(cats->Words.size(), 4u);
  Editor().FixDictText->SetTextWithoutNotify("新词库");
  Editor().OnSaveButtonClick();
  EXPECT_EQ(Dialog(), "本地保存的词库中已有名为:[新词库]的词库，请修改其他名称");
  // Its own name is no clash, unlike "新词库", which belongs to the dictionary made above.
  Editor().FixDictText->SetTextWithoutNotify("猫狗");
  Editor().OnSaveButtonClick();
  EXPECT_EQ(Toast(), "保存自定义词库成功");
  EXPECT_EQ(cats->DictName, "猫狗");
  // The saved text now holds the new word, so the edit reached the settings store and not just
  // memory.
  EXPECT_NE(settings.GetString(WordShopContainer::localSaveDictKey).find("小猫"), std::string::npos);
}

TEST_F(WorkShopViewTest, UploadsWithinTheLimitsAndMyUploadsWithTheirReview) {
  const WordShopContainer::DictPtr few = Local("动物", "太少", MakeWords(63));
  // 91 words can be made this way because the helper sets the list directly; adding word by word
  // stops at 90.
  const WordShopContainer::DictPtr many = Local("动物", "太多", MakeWords(91));
  const WordShopContainer::DictPtr right = Local("动物", "正好", MakeWords(64));
  shell->Open();
  shell->OnLocalButtonClick(false);
  Editor().OnUploadButtonClick(few);
  EXPECT_EQ(Toast(), "该词库词语数量未满64个");
  Editor().OnUploadButtonClick(many);
  EXPECT_EQ(Toast(), "该词库词语数量超过了90个");
  // Both limits are checked before anything is sent.
  EXPECT_EQ(Calls("cl_uploadCustomWordDict"), 0);

  // Set by hand, so that the upload can be seen to clear it.
  store->SyncUploadFlag = true;
  cloud->ReplyWith("cl_uploadCustomWordDict", R"({"suc":true,"Msg":"上传成功，等待审核","extraPassStatus":"0"})");
  Editor().OnUploadButtonClick(right);
  Frames(0.1);
  EXPECT_EQ(Calls("cl_uploadCustomWordDict"), 1);
  EXPECT_EQ(Toast(), "上传成功，等待审核");
  EXPECT_FALSE(store->SyncUploadFlag) << "my uploads fetch again";
  // Three local dictionaries less the uploaded one.
  EXPECT_EQ(LocalList().scroller->NumberOfCells(), 2) << "the uploaded dictionary left the list";

  cloud->answers.erase("cl_uploadCustomWordDict");
  cloud->ReplyWith("cl_uploadCustomWordDict", R"({"suc":false,"Msg":"已有同名的词库，请修改名称"})");
  // A valid size, so the refusal comes from the server this time; it is shown as a dialog with the
  // server's own text.
  const WordShopContainer::DictPtr taken = Local("动物", "同名", MakeWords(64));
  Editor().OnUploadButtonClick(taken);
  Frames(0.1);
  EXPECT_EQ(Dialog(), "已有同名的词库，请修改名称");

  // My uploads: every review state, the refused ones in the taller row with their reason.
  cloud->ReplyWith("cl_getUploadedWordDict", R"({"suc":true,"UploadedDicts":[)"
      R"({"Status":0,"TypeName":"动物","DictName":"正好","TimeStamp":1,"Words":["一二"]},)"
      R"({"Status":1,"TypeName":"动物","DictName":"更新中","TimeStamp":2,"Words":["一二"]},)"
      R"({"Status":1,"TypeName":"动物","DictName":"已过","TimeStamp":3,"Words":["一二","三四"]},)"
      R"({"Status":1,"TypeName":"动物","DictName":"改坏了","TimeStamp":4,"BlockReason":"词语“笨蛋”含有违禁词"},)"
      R"({"Status":2,"TypeName":"动物","DictName":"坏的","TimeStamp":5,"BlockReason":"词库名称含有违禁词"}],)"
      R"("PassExtraData":{"更新中":1,"已过":0}})");
  shell->BackToBase();
  shell->OnUploadButtonClick();
  Frames(0.1);
  UploadDictView& uploads = *shell->uploadDictView;
  ASSERT_EQ(uploads.scroller->NumberOfCells(), 5);
  // In the order of the reply: no mark, mark 1, mark 0, approved with a reason, and refused. The
  // two with a reason get 205 instead of 138.
  const std::vector<std::pair<std::string, float>> expected{
      {"待审核", 138}, {"待审核更新", 138}, {"已通过", 138}, {"更新未通过", 205}, {"未通过", 205}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto* row = static_cast<const UploadDictNodeView*>(uploads.scroller->ActiveCellViews().at(i));
    EXPECT_EQ(row->statusText->text(), expected[i].first) << i;
    EXPECT_EQ(uploads.GetCellViewSize(*uploads.scroller.Get(), static_cast<int>(i)), expected[i].second) << i;
  }
  Save("workshop_uploads.png");
  // The third row, "已过", is approved and carries two words to download.
  auto* passed = static_cast<UploadDictNodeView*>(uploads.scroller->ActiveCellViews().at(2));
  passed->OnDownloadButtonClicked();
  EXPECT_EQ(Toast(), "下载完成");
  // The dictionary is now in the local store under the same category and name, so the second
  // download is refused.
  passed->OnDownloadButtonClicked();
  EXPECT_EQ(Toast(), "词组已有本地保存，无需下载");
  EXPECT_EQ(store->MyLocalSaveDicts["动物"].back()->Words, (Words{"一二", "三四"}));

  // Reopened while in step with the cloud: no second query; a failed query says why.
  shell->BackToBase();
  shell->OnUploadButtonClick();
  Frames(0.1);
  // The first successful query set the sync flag, so reopening uses what is already there.
  EXPECT_EQ(Calls("cl_getUploadedWordDict"), 1);
  // Clearing the flag forces the next opening to query again, this time into the failure reply.
  store->SyncUploadFlag = false;
  cloud->answers.erase("cl_getUploadedWordDict");
  cloud->ReplyWith("cl_getUploadedWordDict", R"({"suc":false,"Msg":"请稍后再试"})");
  shell->BackToBase();
  shell->OnUploadButtonClick();
  Frames(0.1);
  EXPECT_EQ(Dialog(), "请稍后再试");
}

TEST_F(WorkShopViewTest, TheSharedListPagesInAndReportsAreSparing) {
  // The stamps are deliberately out of order, 900, 700, 800: the next cursor has to be the lowest
  // one, not the last one received.
  cloud->ReplyWith("cl_queryCustomWordDict", R"({"suc":true,"UploadedDicts":[)"
      R"({"Status":1,"TypeName":"宠物","DictName":"猫猫狗狗","TimeStamp":900,"userId":"uuid-2","Words":["小猫","小狗","金鱼","仓鼠"]},)"
      R"({"Status":1,"TypeName":"其他","DictName":"杂项","TimeStamp":700,"userId":"uuid-1","Words":["一二"]},)"
      R"({"Status":1,"TypeName":"宠物","DictName":"鱼","TimeStamp":800,"userId":"uuid-2","Words":["金鱼"]}]})");
  shell->Open();
  shell->OnQueryButtonClick();
  QueryDictView& browse = *shell->queryDictView;
  Frames(0.1);
  EXPECT_TRUE(browse.NonData->activeSelf());
  // Together with the 0.1 s above this makes 1.4 s, just short of the delay; the 0.3 s below then
  // passes it.
  Frames(1.3);
  EXPECT_EQ(Calls("cl_queryCustomWordDict"), 0) << "the first page comes 1.5 s after opening";
  Frames(0.3);
  ASSERT_EQ(Calls("cl_queryCustomWordDict"), 1);
  // This page asks for the words as well, which the detail page shows, whereas the picker's
  // listing asks without them.
  EXPECT_EQ(cloud->calls.back().argumentJson, R"({"timeStamp":0,"withoutWords":0})");
  Frames(0.1);
  EXPECT_EQ(WordShopContainer::queryTimestamp, 700u);
  EXPECT_FALSE(browse.NonData->activeSelf());
  EXPECT_EQ(browse.scroller->NumberOfCells(), 1);
  // The catalogue's categories do not appear here, just those of the fetched dictionaries. "其他" is
  // last although it arrived before "鱼".
  const std::vector<std::string> options{"全部", "宠物", "其他"};
  EXPECT_EQ(browse.Options(), options);
  Save("workshop_shared.png");

  // Two scrolls to the end within 3 s ask once.
  cloud->answers.erase("cl_queryCustomWordDict");
  cloud->ReplyWith("cl_queryCustomWordDict", R"({"suc":true,"UploadedDicts":[]})");
  // Scrolling near the end asks for the next page. The second call falls within the pause and is
  // dropped.
  browse.ScrollerScrolledDelegate(0.05f);
  browse.ScrollerScrolledDelegate(0.05f);
  // 3.2 s in all, long enough for a second request to show itself. The count of 2 includes the
  // first page.
  Frames(1.6);
  Frames(1.6);
  EXPECT_EQ(Calls("cl_queryCustomWordDict"), 2);
  EXPECT_EQ(cloud->calls.back().argumentJson, R"({"timeStamp":700,"withoutWords":0})");
  EXPECT_EQ(WordShopContainer::queryTimestamp, 0u) << "an empty page starts again from the newest";

  // The detail page: the words, and a report field unless the dictionary is mine.
  WordDictDetailView& detail = *browse.DictDetailView;
  // Looks the position up by name, because the store sorts its listing and the order of the reply
  // cannot be relied on. A missing name gives -1.
  const auto index = [&](const std::string& name) {
    for (int i = 0; i < 3; ++i)
      if (store->GetDictNameViaIndex("全部", static_cast<std::size_t>(i)) == name) return i;
    return -1;
  };
  // Its userId is "uuid-1", the signed-in user.
  browse.OnWordClicked(index("杂项"));
  EXPECT_TRUE(detail.gameObject().activeSelf());
  EXPECT_FALSE(detail.ReportBt->gameObject().activeSelf()) << "my own dictionary";
  browse.OnWordClicked(index("猫猫狗狗"));
  EXPECT_EQ(detail.DictName->text(), "猫猫狗狗");
  EXPECT_EQ(detail.scroller->NumberOfCells(), 2);
  ASSERT_TRUE(detail.ReportBt->gameObject().activeSelf());
  Save("workshop_detail.png");

  // The view takes the time from the real clock and not from the test's. Reading it before the
  // report makes the comparison with the saved time hold.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  detail.InputField->SetTextWithoutNotify("低俗");
  detail.OnReport();
  EXPECT_EQ(Toast(), "您的举报信息已提交。");
  ASSERT_EQ(Calls("cl_reportWordDict"), 1);
  EXPECT_EQ(cloud->calls.back().argumentJson, R"({"wdName":"猫猫狗狗","reason":"低俗"})");
  EXPECT_EQ(detail.InputField->text(), "");
  // The time of the report is also saved as text in seconds, besides the static value.
  EXPECT_GE(std::stoll(settings.GetString(WordDictDetailView::lastReportWDKey)), now);
  detail.InputField->SetTextWithoutNotify("又一次");
  detail.OnReport();
  // A report that is held back shows the same message as one that was sent, so the call count is
  // what tells them apart.
  EXPECT_EQ(Toast(), "您的举报信息已提交。");
  EXPECT_EQ(Calls("cl_reportWordDict"), 1) << "within five minutes nothing goes out";
  // 400 s ago is beyond the 300 s limit, so the next report goes out.
  WordDictDetailView::LastReportDate = now - 400;
  detail.InputField->SetTextWithoutNotify("又一次");
  detail.OnReport();
  EXPECT_EQ(Calls("cl_reportWordDict"), 2);
  detail.Close();
  // Closing the detail page leads back to the list and not out of it.
  EXPECT_TRUE(browse.gameObject().activeSelf());
}

// A saved value that cannot be read is kept aside, and the workshop says so once.
class WorkShopUnreadableTest : public WorkShopViewTest {
protected:
  // The constructor runs before SetUp, so the unreadable text is in place when the store is built
  // and loads it. The settings member belongs to the base class and already exists here.
  WorkShopUnreadableTest() { settings.SetString(WordShopContainer::localSaveDictKey, "{not json"); }
};

TEST_F(WorkShopUnreadableTest, TheWorkshopTellsWhereTheUnreadableDictionariesWent) {
  // The store noticed the value while loading, before any page was opened.
  ASSERT_FALSE(store->UnreadableKey().empty());
  shell->Open();
  EXPECT_EQ(Dialog(), "本地保存的词库无法读取，已另存为[LocalSaveDictKey.unreadable]，没有被删除。可以重新创建词库。");
  shell->OnBgClicked();
  shell->Open();
  // The key is still in use on the second opening, but the message is not repeated.
  EXPECT_EQ(Dialog(), "") << "once per run";
  EXPECT_EQ(settings.GetString("LocalSaveDictKey.unreadable"), "{not json");
}

} // namespace
} // namespace qb
