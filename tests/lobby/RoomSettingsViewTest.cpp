// The room settings panel on a headless canvas: the steppers' selection and clamps, the dictionaries row, the
// panel's shape at a creation and in a room, what confirm and dismissal hand back, and the dictionary picker
// opened from the row. The creation form's picture is written as room_settings.png, the open picker's as
// room_settings_picker.png.
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/ui/RectTransform.h"
#include "lobby/RoomSettingsView.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <optional>

namespace qb {
namespace {

// Each test drives the single panel built in SetUp: Open hands it a set of settings together with
// a callback, the test then calls the view's own click handlers, and the outcome is read either
// from the widgets or from the stored answer. That answer stays empty until the callback runs, so
// a test that opens the panel twice resets it in between to tell the second answer from the first.
// The dictionary lists in UserInfo are static, so the picker test fills them itself and clears
// them at its end.
class RoomSettingsViewTest : public ui::test::ScreenshotTest {
protected:
  // The base SetUp has to run first, since the canvas and the engine used here come from the base
  // fixture. The panel is switched on last, once its mask is set.
  void SetUp() override {
    ScreenshotTest::SetUp();
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    view = &RoomSettingsView::Build(*canvas);
    view->mask = &DialogMasks::Build(*canvas);
    view->gameObject().SetActive(true);
  }
  // Hands the panel its settings and a fresh callback, then takes a picture whose image is
  // dropped. The third argument stays true, so a test that wants a private room has to tick the
  // box itself.
  void Open(bool inRoom, bool owner, DrawGameRoomCustomProperties settings, int capacity = 8) {
    view->SyncSettings(inRoom, owner, true, capacity, std::move(settings),
                       [this](bool confirm, bool isPublic, int roomCapacity, DrawGameRoomCustomProperties p) {
                         result = Result{confirm, isPublic, roomCapacity, std::move(p)};
                       });
    Shot();
  }
  // Starts from the defaults, so fields not named here keep valid values. The time is in seconds;
  // dicts holds names joined by '#', as in "A#B#C".
  static DrawGameRoomCustomProperties Settings(int paintTime, int loop, int maxRound, std::string dicts) {
    DrawGameRoomCustomProperties p = DrawGameRoomCustomProperties::GetDefault();
    p.paintTime = paintTime;
    p.loop = loop;
    p.maxRound = maxRound;
    p.dictName = std::move(dicts);
    return p;
  }
  // Reads the row as a player sees it: hidden slots are skipped, and a name whose delete button is
  // showing gets an "x" appended. "Ax", "Cx" therefore means two names, both removable.
  std::vector<std::string> Row() {
    std::vector<std::string> shown;
    for (std::size_t k = 0; k < 3; ++k) {
      if (!view->dictNode->words[k]->activeSelf()) continue;
      shown.push_back(std::string(view->dictNode->texts[k]->text()) + (view->dictNode->deletes[k]->activeSelf() ? "x" : ""));
    }
    return shown;
  }
  // Filled by position in Open's callback, so the fields must keep the order of the callback's
  // arguments.
  struct Result {
    bool confirm, isPublic;
    int capacity;
    DrawGameRoomCustomProperties settings;
  };
  RoomSettingsView* view = nullptr;
  // Empty means that no callback has run since the last reset, which is how a test proves silence.
  std::optional<Result> result;
};

TEST_F(RoomSettingsViewTest, StepperSelectionAndClamps) {
  Open(true, true, Settings(45, 2, 16, "动物"));
  EXPECT_EQ(view->timeNode->GetCurrentData(), 30) << "a value outside the set selects the first";
  EXPECT_EQ(view->timeNode->text->text(), "30秒");
  EXPECT_FALSE(view->timeNode->leftButton->interactable);
  EXPECT_EQ(view->jieLongNode->GetCurrentData(), 16);
  EXPECT_FALSE(view->jieLongNode->rightButton->interactable);
  view->jieLongNode->OnRightClicked(); // at the end: no move
  EXPECT_EQ(view->jieLongNode->GetCurrentData(), 16);
  // One step back from 16 gives the 15 that the confirm reports as maxRound; likewise one step
  // right on roundNode turns the loop of 2 into 3.
  view->jieLongNode->OnLeftClicked();
  view->timeNode->OnRightClicked();
  view->timeNode->OnRightClicked();
  view->timeNode->OnRightClicked();
  EXPECT_EQ(view->timeNode->GetCurrentData(), 90);
  view->roundNode->OnRightClicked();
  view->OnConfirmClicked();
  ASSERT_TRUE(result && result->confirm);
  EXPECT_EQ(result->settings.paintTime, 90);
  EXPECT_EQ(result->settings.loop, 3);
  EXPECT_EQ(result->settings.maxRound, 15);
  EXPECT_EQ(result->settings.dictName, "动物");
  // The callback answers one opening only.
  result.reset();
  // The panel is shown again without SyncSettings, so it has been given no new callback and the
  // dismissal has nobody to answer.
  view->gameObject().SetActive(true);
  view->OnBackgroundClicked();
  EXPECT_FALSE(result.has_value());
  // A stepper with no values refuses a selection.
  RoomSettingsNode& bare = RoomSettingsNode::Build(*canvas, "Bare", "x", 0);
  EXPECT_FALSE(bare.SetIndex(3));
}

TEST_F(RoomSettingsViewTest, TheDictionariesRow) {
  struct Case {
    const char* names;
    std::vector<std::string> shown;
  };
  // A lone name has no delete button, a trailing '#' adds no empty name, a fourth name is not
  // shown, and "Default" appears under its display name.
  for (const Case& c : {Case{"A", {"A"}}, Case{"A#B#", {"Ax", "Bx"}}, Case{"A#B#C#D", {"Ax", "Bx", "Cx"}},
                        Case{"Default", {"随机词库"}}}) {
    Open(true, true, Settings(60, 1, 16, c.names));
    EXPECT_EQ(Row(), c.shown) << c.names;
  }
  Open(true, true, Settings(60, 1, 16, "A#B#C"));
  // The index counts from zero, so 1 removes B. The names are joined again without a gap, and with
  // two left both remain removable.
  view->OnDeleteClicked(1);
  EXPECT_EQ(view->currentProperty.dictName, "A#C");
  EXPECT_EQ(Row(), (std::vector<std::string>{"Ax", "Cx"}));
}

TEST_F(RoomSettingsViewTest, CreationAndRoomShapesAndAGuestsConfirm) {
  Open(false, true, DrawGameRoomCustomProperties::GetDefault(), 8);
  // These extra frames let the panel settle before the saved picture and the height check.
  for (int i = 0; i < 20; ++i) Shot();
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(Shot(), "room_settings.png"));
  EXPECT_FLOAT_EQ(ui::UiFactory::Rect(*view->windowRect.Get()).sizeDelta().y, 1350);
  EXPECT_TRUE(view->publicSettings->activeSelf());
  EXPECT_TRUE(view->capacitySettings->activeSelf());
  EXPECT_FALSE(view->tipText->activeSelf());
  // One step right from the capacity of 8 gives the 12 expected below.
  view->capacityNode->OnRightClicked();
  // The box says private while the callback says public, so ticking it must come back as false.
  view->isPrivate->SetIsOn(true);
  view->OnConfirmClicked();
  ASSERT_TRUE(result && result->confirm);
  EXPECT_FALSE(result->isPublic);
  EXPECT_EQ(result->capacity, 12);

  view->gameObject().SetActive(true);
  // Without this reset the answer of the creation form would satisfy the check on the guest's
  // answer.
  result.reset();
  Open(true, false, DrawGameRoomCustomProperties::GetDefault());
  for (int i = 0; i < 20; ++i) Shot();
  ASSERT_TRUE(codec.SavePng(Shot(), "room_settings_guest.png"));
  EXPECT_FLOAT_EQ(ui::UiFactory::Rect(*view->windowRect.Get()).sizeDelta().y, 986);
  EXPECT_FALSE(view->publicSettings->activeSelf());
  EXPECT_TRUE(view->tipText->activeSelf());
  view->OnConfirmClicked();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->confirm) << "a guest's confirm is a dismissal";
}

TEST_F(RoomSettingsViewTest, ThePickerChoosesTheDictionariesAConfirmSends) {
  // Both categories list the same names, so a name can be found whichever of the two is showing.
  UserInfo::dictionarySelectionV2 = {{"全部", {"乱七八糟", "动物", "水果", "成语"}},
                                     {"综合", {"乱七八糟", "动物", "水果", "成语"}}};
  UserInfo::officalHotWDs = {"乱七八糟"};
  WordDictSelectView& picker = *view->wordDictSelectView;
  // Finds a word's position by name, so the test doesn't depend on the order of the picker's list.
  // A missing name gives the list's size, which is no valid position.
  const auto indexOf = [&picker](const std::string& name) {
    for (std::size_t i = 0; i < picker.Shown().size(); ++i)
      if (picker.Shown()[i].name == name) return i;
    return picker.Shown().size();
  };

  Open(true, true, Settings(60, 1, 16, "动物"));
  EXPECT_FALSE(picker.gameObject().activeSelf());
  // Raising the button's own event also tests that the row is wired to the picker.
  view->dictNode->Select->onClick.Raise();
  ASSERT_TRUE(picker.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(ui::UiFactory::Rect(*view->windowRect.Get()).sizeDelta().y, 1350) << "in a room, while picking";
  EXPECT_EQ(picker.seletedWords, (std::vector<std::string>{"动物"}));
  picker.OnWordClicked(indexOf("水果"));
  picker.OnWordClicked(indexOf("成语"));
  for (int i = 0; i < 20; ++i) Shot();
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(Shot(), "room_settings_picker.png"));
  // Closing the picker is the step that writes the choice back: the names follow the order of
  // picking, after the one already selected, and the window shrinks from 1350 to 986.
  view->OnCloseWordSelect();
  EXPECT_FALSE(picker.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(ui::UiFactory::Rect(*view->windowRect.Get()).sizeDelta().y, 986);
  EXPECT_EQ(view->currentProperty.dictName, "动物#水果#成语");
  EXPECT_EQ(Row(), (std::vector<std::string>{"动物x", "水果x", "成语x"}));
  view->OnDeleteClicked(0);
  EXPECT_EQ(picker.GetSelectWords(), "水果#成语") << "a delete reaches the picker";
  view->OnConfirmClicked();
  ASSERT_TRUE(result && result->confirm);
  EXPECT_EQ(result->settings.dictName, "水果#成语");

  // Another room's form starts from that room's names, not from what the picker held before; an empty choice
  // sends the catalogue's default.
  for (const auto& [names, sent] : {std::pair{"乱七八糟", "乱七八糟"}, std::pair{"", "乱七八糟"}}) {
    view->gameObject().SetActive(true);
    result.reset();
    Open(true, true, Settings(60, 1, 16, names));
    EXPECT_EQ(Row(), (std::vector<std::string>{"乱七八糟"})) << names;
    view->OnConfirmClicked();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->settings.dictName, sent) << names;
  }
  UserInfo::dictionarySelectionV2.clear();
  UserInfo::officalHotWDs.clear();
}

} // namespace
} // namespace qb
