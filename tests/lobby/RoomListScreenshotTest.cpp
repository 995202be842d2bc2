// Headless screenshots of the room list: a page of rooms (waiting, in a game, closing), the empty list, the filter
// dialog over a filtered list, the search dialog pre-filled from an invitation and a room's dictionaries. The
// pictures are written as room_list*.png.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "lobby/FilterRoomView.h"
#include "lobby/RoomListNode.h"
#include "lobby/RoomListView.h"
#include "lobby/SearchRoomView.h"
#include "lobby/ShowWordsView.h"
#include "online/GameOptional.h"
#include "room/NetworkManager.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

class RoomListScreenshot : public ui::test::ScreenshotTest {
protected:
  void Build(std::vector<std::pair<std::string, std::string>> rooms) {
    NetworkManager::roomCloud.RoomList = [rooms](std::int32_t) {
      return MakeCompletedAsync(RoomListResponse{true, "", rooms, static_cast<std::int32_t>(rooms.size())});
    };
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    view = &RoomListView::Build(*canvas);
    DialogMasks& masks = DialogMasks::Build(*canvas);
    ErrorDialog& dialog = ErrorDialog::Build(*canvas, masks);
    ConnectionCircle& circle = ConnectionCircle::Build(*canvas, masks);
    view->Attach(dialog, circle, masks, nullptr);
    view->gameObject().SetActive(true);
    for (int i = 0; i < 60; ++i) Shot();
  }
  void TearDown() override {
    NetworkManager::roomCloud = {};
    GameOptional::statusFilter = GameOptional::modeFilter = 0;
    ScreenshotTest::TearDown();
  }
  void Save(const qb::Image& shot, const char* file) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(shot, file));
  }
  RoomListView* view = nullptr;
};

TEST_F(RoomListScreenshot, APageOfRooms) {
  Build({
      {"1", R"(204816357|127.0.0.1|8999|0|a|8|3|False|动物#水果|{"paintTime":60,"dictName":"动物#水果"})"},
      {"2", R"(318274650|127.0.0.1|8999|1|b|8|8|False|成语|{"paintTime":90,"dictName":"成语"})"},
      {"3", R"(482910374|127.0.0.1|8999|0|c|4|1|False|乱七八糟|{"paintTime":45})"},
      {"4", R"(590183726|127.0.0.1|8999|0|d|12|0|False|食物|)"},
      {"5", R"(671029384|127.0.0.1|8999|1|e|12|6|False|电影#明星#动漫|{"paintTime":120})"},
      {"6", R"(782019364|127.0.0.1|8999|0|f|8|2|False|乱七八糟|{"paintTime":60})"},
      {"7", R"(893017254|127.0.0.1|8999|0|g|8|5|False|动物|{"paintTime":60})"},
  });
  const qb::Image shot = Shot();
  Save(shot, "room_list.png");
  // Six cells are drawn down the card (output pixels are half canvas units) and the page label says page 1 of 2.
  for (int cell = 0; cell < RoomListView::PageRoomCount; ++cell) {
    const int y = (370 + 185 * cell + 60) / 2;
    EXPECT_GT(Inked(shot, 60, y - 30, 480, y + 30), 300) << "cell " << cell;
  }
  EXPECT_EQ(view->pageCounterText->text(), "第 1 页");
  EXPECT_TRUE(view->nextButton->interactable);
}

TEST_F(RoomListScreenshot, TheEmptyList) {
  Build({});
  const qb::Image shot = Shot();
  Save(shot, "room_list_empty.png");
  // No cell is drawn: the middle of the card is blank.
  EXPECT_LT(Inked(shot, 60, 220, 480, 700), 50);
  EXPECT_FALSE(view->randomJoinButton->interactable);
}

TEST_F(RoomListScreenshot, TheFilterDialogOverAFilteredList) {
  Build({
      {"1", R"(204816357|127.0.0.1|8999|0|a|8|3|False|动物#水果|{"paintTime":60})"},
      {"3", R"(482910374|127.0.0.1|8999|0|c|4|1|False|乱七八糟|{"paintTime":45})"},
  });
  GameOptional::statusFilter = 1; // as loaded from the settings
  view->OnFilterBtClicked();
  for (int i = 0; i < 40; ++i) Shot();
  const qb::Image shot = Shot();
  Save(shot, "room_list_filter.png");
  EXPECT_TRUE(view->filterRoomView->gameObject().activeSelf());
  EXPECT_EQ(view->filterRoomView->StatusDropdown->value(), 1);
}

TEST_F(RoomListScreenshot, TheSearchDialogAndTheDictionaries) {
  Build({{"1", R"(204816357|127.0.0.1|8999|0|a|8|3|False|动物#水果#成语|{"paintTime":60})"}});
  platform->SetClipboardText("快来一起画[@204816357@]");
  view->OnSearchButtonClicked();
  for (int i = 0; i < 70; ++i) Shot();
  const qb::Image search = Shot();
  Save(search, "room_list_search.png");
  ASSERT_TRUE(view->searchRoomView->gameObject().activeSelf());
  EXPECT_EQ(view->searchRoomView->input->text(), "204816357");
  EXPECT_EQ(platform->GetClipboardText(), "快来一起画[@204816357@]"); // the search reads without clearing

  view->searchRoomView->OnCancelClick();
  for (int i = 0; i < 40; ++i) Shot();
  view->roomListNodes[0]->OnMoreButtonClicked();
  for (int i = 0; i < 5; ++i) Shot();
  const qb::Image words = Shot();
  Save(words, "room_list_words.png");
  EXPECT_TRUE(view->showWordsView->Go3->activeSelf());
  EXPECT_EQ(view->showWordsView->Wd3->text(), "成语");
}

} // namespace
} // namespace qb
