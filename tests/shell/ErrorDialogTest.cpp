// The error dialog: captions and answers by consequence, the table's text, the game-end latch, the once-a-day box,
// the target tie, and an answer arriving after its caller has gone.
#include "engine/routine/Waits.h"
#include "engine/store/MemorySettingsStore.h"
#include "shell/ErrorCodeMessages.h"
#include "shell/ErrorDialog.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/CapturingLogSink.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace qb::test {
namespace {

// Drives the error dialog and the published error-code table frame by frame. SetUp installs a
// memory settings store, adds a table component and steps until its worker has published it, so
// that a dialog test can look up code 1001. Answers are given by calling OnClickYes and OnClickNo
// directly; they close the dialog and reach the caller through a callback or an OutResult. The
// last fixture leaves the dialog out and follows a table from its text to the published instance
// and the log.
class ErrorDialogTest : public ShellTest {
protected:
  void SetUp() override {
    // The base goes first, because the driver, canvas and masks used below come from it.
    ShellTest::SetUp();
    SettingsStore::SetCurrent(&store);
    auto& table = driver->ActiveScene().CreateObject("ErrorCodes").AddComponent<ErrorCodeMessages>();
    table.textAsset = "1001\n房间不存在或已解散\n";
    dialog = &ErrorDialog::Build(*canvas, *masks);
    // The parse runs on a worker: poll frame by frame, with a bound.
    for (int i = 0; i < 5000 && !ErrorCodeMessages::instance; ++i) {
      driver.Step();
      std::this_thread::yield();
    }
    ASSERT_NE(ErrorCodeMessages::instance, nullptr);
  }
  // The store is a member of this fixture, so the global pointer to it must not outlive the test.
  void TearDown() override { SettingsStore::SetCurrent(nullptr); }

  bool YesShown() const { return dialog->yesButton->gameObject().activeSelf(); }
  bool NoShown() const { return dialog->noButton->gameObject().activeSelf(); }
  bool Open() const { return dialog->gameObject().activeSelf(); }
  // Puts the clock at local noon of the date, in the zone the process runs in.
  void SetDay(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value makes mktime work out daylight saving for the date itself, so noon is right
    // in summer and in winter.
    local.tm_isdst = -1;
    const auto noon = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // The clock adds the driver's elapsed time to its base, so that time is taken off first: at
    // Now() = 3 s the base is 11:59:57 and the clock reads noon.
    driver.clock.SetUtcAtZero(noon - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                         std::chrono::duration<double>(driver.Now())));
  }

  MemorySettingsStore store;
  ErrorDialog* dialog = nullptr;
};

struct AnswerCase {
  // With kNoErrorCode the dialog shows the message passed by the caller; another code replaces it
  // with the table's text, or with the code itself when the table lacks it, as for 42.
  std::int32_t code;
  ErrorConsequence consequence;
  bool pressYes;
  const char* text;
  const char* yes; // "" : no button
  const char* no;
  bool retry;
  bool quit;
};

class ErrorDialogAnswers : public ErrorDialogTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ErrorDialogAnswers, CaptionsTextAndResultFollowTheConsequence) {
  const AnswerCase& c = GetParam();
  OutResult result;
  bool ended = false;
  // The arguments are parameters and not captures: the lambda is a temporary that is gone when the
  // routine resumes, while parameters live in the coroutine's frame. The two references point at
  // locals of the test, which outlive the run.
  runner->Run([](ErrorDialog& d, AnswerCase answer, OutResult& r, bool& done) -> Routine {
    co_await d.DisplayErrorToUser(answer.code, "网络开小差了", answer.consequence, &r);
    done = true;
  }(*dialog, c, result, ended));
  driver.Step();
  ASSERT_TRUE(Open());
  EXPECT_EQ(dialog->messageText->text(), c.text);
  EXPECT_EQ(YesShown(), *c.yes != '\0');
  EXPECT_EQ(NoShown(), *c.no != '\0');
  if (YesShown()) {
    EXPECT_EQ(dialog->yesText->text(), c.yes);
  }
  if (NoShown()) {
    EXPECT_EQ(dialog->noText->text(), c.no);
  }
  EXPECT_EQ(masks->counter.Count(), 1);

  if (c.pressYes) dialog->OnClickYes();
  else dialog->OnClickNo();
  EXPECT_FALSE(Open());
  EXPECT_EQ(masks->counter.Count(), 0);
  // The dialog and its mask are gone within the click itself; these frames let the waiting routine
  // resume and end.
  driver.Step(2);
  EXPECT_TRUE(ended);
  EXPECT_EQ(result.shouldAutomaticRetry, c.retry);
  EXPECT_EQ(result.shouldQuitGame, c.quit);
}

constexpr std::int32_t kNone = IErrorHandler::kNoErrorCode;
using EC = ErrorConsequence;
// Yes reads 重试 when the consequence has CanRetryAutomatically and 确认 otherwise, and is left out
// for QuitGame alone. No reads 关闭游戏 and appears only with QuitGame. When automatic retry and
// quitting are combined, the button pressed decides: Yes sets only the retry flag, No only the
// quit flag.
INSTANTIATE_TEST_SUITE_P(
    Consequences, ErrorDialogAnswers,
    ::testing::Values(
        AnswerCase{kNone, EC::CanRetryManually, true, "网络开小差了", "确认", "", false, false},
        AnswerCase{1001, EC::CanRetryAutomatically, true, "房间不存在或已解散", "重试", "", true, false},
        AnswerCase{42, EC::None, true, "错误码:42", "确认", "", false, false},
        AnswerCase{kNone, EC::QuitGame, false, "网络开小差了", "", "关闭游戏", false, true},
        AnswerCase{kNone, EC::CanRetryAutomatically | EC::QuitGame, true, "网络开小差了", "重试", "关闭游戏", true,
                   false},
        AnswerCase{kNone, EC::CanRetryAutomatically | EC::QuitGame, false, "网络开小差了", "重试", "关闭游戏", false,
                   true},
        AnswerCase{kNone, EC::CanRetryManually | EC::QuitGame, true, "网络开小差了", "确认", "关闭游戏", false,
                   false}));

TEST_F(ErrorDialogTest, ShowWithEmptyCaptionsHidesTheirButtons) {
  dialog->Show("只有确认", "好的", "", nullptr);
  EXPECT_TRUE(YesShown());
  EXPECT_FALSE(NoShown());
  // Called with the first dialog still open, so the mask count below also shows that reopening
  // takes no second request.
  dialog->Show("没有按钮", "", "", nullptr);
  EXPECT_FALSE(YesShown());
  EXPECT_FALSE(NoShown());
  EXPECT_EQ(masks->counter.Count(), 1); // one dialog, one mask request
}

TEST_F(ErrorDialogTest, AfterGameEndTheFinalDialogStaysAndLaterErrorsNeverReturn) {
  dialog->Show("你的账号在别处登录", "", "关闭游戏", nullptr);
  // From here the dialog keeps its text: a further Show is ignored, and a routine awaiting
  // DisplayErrorToUser is still waiting after 100 frames, so its caller does not carry on.
  dialog->MarkAsGameEnd();
  dialog->Show("别的消息", "确认", "", nullptr);
  EXPECT_EQ(dialog->messageText->text(), "你的账号在别处登录");
  RoutineHandle pending = runner->Run(dialog->DisplayErrorToUser(kNone, "又一个错误", EC::CanRetryManually));
  driver.Step(100);
  EXPECT_TRUE(pending.IsRunning());
  EXPECT_EQ(dialog->messageText->text(), "你的账号在别处登录");
}

// The day is the player's local day: checked in a zone near UTC and in zones far to either side of it.
TEST_F(ErrorDialogTest, OnceADayBoxSuppressesByDayOfTheMonth) {
  const char* saved = std::getenv("TZ");
  // Copied, because the setenv calls below may overwrite the text that getenv points to.
  const std::string keep = saved ? saved : "";
  for (const char* zone : {"UTC", "Pacific/Auckland", "America/Los_Angeles"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    // Each zone starts with no stored day; the 5 left by the zone before would make the first
    // ShouldShowAgain false.
    store.DeleteKey("low_watch_ad");
    constexpr const char* kKey = "low_watch_ad";
    SetDay(2026, 3, 5);
    EXPECT_TRUE(ErrorDialog::ShouldShowAgain(kKey));
    dialog->Show("观看广告提升活跃评分", "观看", "取消", nullptr);
    dialog->DisplayDoNotShowAgainToday(kKey);
    EXPECT_TRUE(dialog->doNotShowAgainToggleGroup->activeSelf());
    EXPECT_FALSE(dialog->doNotShowAgainToggle->isOn());
    dialog->doNotShowAgainToggle->SetIsOn(true);
    dialog->OnClickNo();
    // Only the day of the month is stored, 5 for 5 March. That is why 6 March asks again while 5
    // April, a month later, does not.
    EXPECT_EQ(store.GetInt(kKey, -1), 5);
    // The count is not set back between the zones, so only a lower bound fits each pass.
    EXPECT_GE(store.saves, 1);
    EXPECT_FALSE(ErrorDialog::ShouldShowAgain(kKey));
    SetDay(2026, 3, 6);
    EXPECT_TRUE(ErrorDialog::ShouldShowAgain(kKey));
    SetDay(2026, 4, 5);
    EXPECT_FALSE(ErrorDialog::ShouldShowAgain(kKey));

    // A later Show hides the box again and closing with it unticked stores nothing.
    SetDay(2026, 4, 7);
    dialog->Show("再次提示", "观看", "取消", nullptr);
    EXPECT_FALSE(dialog->doNotShowAgainToggleGroup->activeSelf());
    dialog->OnClickYes();
    EXPECT_EQ(store.GetInt(kKey, -1), 5);
  }
  // A TZ that was unset is removed again, since an empty value is not the same as none. The tzset
  // after it is needed because the C library keeps the zone it last read.
  if (saved)
    ::setenv("TZ", keep.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ErrorDialogTest, ADialogTiedToATargetClosesAsNoWhenTheTargetGoes) {
  GameObject& panel = driver->ActiveScene().CreateObject("Panel");
  auto& owner = panel.AddComponent<RoutineRunner>();
  // -1 means no answer yet, so the 0 expected below can come only from the callback being called
  // with false.
  int answer = -1;
  dialog->Show("确定吗", "确定", "取消", [&](bool yes) { answer = yes ? 1 : 0; });
  dialog->SetTarget(&owner);
  driver.Step();
  EXPECT_TRUE(Open());
  panel.SetActive(false);
  driver.Step();
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(Open());
}

TEST_F(ErrorDialogTest, ASecondShowReplacesTheContentAndDropsTheFirstCallback) {
  int first = 0, second = 0;
  dialog->Show("第一个", "确认", "", [&](bool) { ++first; });
  // Replacing an open dialog gives the first callback no answer at all, neither yes nor no.
  dialog->Show("第二个", "确认", "", [&](bool) { ++second; });
  dialog->OnClickYes();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// The caller's routine (holding its OutResult) is stopped while its dialog is still open: answering afterwards must
// not write into the OutResult that went with it (AddressSanitizer reports it when it does).
TEST_F(ErrorDialogTest, AnAnswerAfterTheCallerStoppedWritesNothing) {
  GameObject& callerObject = driver->ActiveScene().CreateObject("Caller");
  auto& caller = callerObject.AddComponent<RoutineRunner>();
  caller.Run([](ErrorDialog& d) -> Routine {
    // The routine's frame owns the result, so it dies with the routine. A result held by the test
    // body, as in the parameterised test, would outlive the click and hide a late write.
    auto result = std::make_unique<OutResult>();
    co_await d.DisplayErrorToUser(kNone, "连接失败", EC::CanRetryAutomatically, result.get());
  }(*dialog));
  driver.Step();
  ASSERT_TRUE(Open());
  callerObject.SetActive(false); // stops the routine; its OutResult is freed
  driver.Step();
  dialog->OnClickYes();
  EXPECT_FALSE(Open());
}

// Load hands a text to a new table component and steps until that component is the published
// instance. The log sink is a member, so it exists before the table does and can catch what the
// load reports.
class ErrorCodeLoad : public ShellTest {
protected:
  void Load(std::string text) {
    auto& table = driver->ActiveScene().CreateObject("ErrorCodes").AddComponent<ErrorCodeMessages>();
    table.textAsset = std::move(text);
    EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(7), "错误码:7"); // nothing is published before the task ends
    for (int i = 0; i < 5000 && !ErrorCodeMessages::instance; ++i) {
      driver.Step();
      std::this_thread::yield();
    }
    // A failure here ends only Load; the test body still goes on to its own checks.
    ASSERT_EQ(ErrorCodeMessages::instance, &table);
  }
  CapturingLogSink log;
};

TEST_F(ErrorCodeLoad, AWholeTableLogsSuccess) {
  Load("7\n七\n");
  EXPECT_TRUE(log.Contains("更新ErrorCode成功", LogLevel::Info));
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(7), "七");
}

// A table cut short by a bad line keeps what it read, but the log says so instead of reporting success.
TEST_F(ErrorCodeLoad, ATableCutShortIsLoggedAsIncompleteNotAsSuccess) {
  Load("7\n七\n8\n八\nx\n坏\n9\n九\n");
  EXPECT_FALSE(log.Contains("更新ErrorCode成功"));
  EXPECT_TRUE(log.Contains("第5行", LogLevel::Warning));
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(8), "八");
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(9), "错误码:9");
}

TEST_F(ErrorCodeLoad, AMissingTableIsAnErrorAndNeverReportedLoaded) {
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "quibbo-no-such-folder" / "error_codes.txt";
  ErrorCodeMessages& table = ErrorCodeMessages::Build(driver->ActiveScene().CreateObject("App"), missing);
  driver.Step(3);
  // The component is published even when its file cannot be read, so a non-null instance does not
  // mean that messages were loaded.
  EXPECT_EQ(ErrorCodeMessages::instance, &table);
  EXPECT_TRUE(log.Contains("cannot be read", LogLevel::Error));
  EXPECT_FALSE(log.Contains("更新ErrorCode成功"));
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(7), "错误码:7");
}

} // namespace
} // namespace qb::test
