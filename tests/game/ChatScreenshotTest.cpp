// Headless screenshots of the chat: collapsed over the room's view with a badge, expanded over the drawing panel of
// a game, the chat report window opened from a name, and the drawing report window with the snapshot it takes. The
// pictures are written as chat_*.png and report_*_window.png.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/ui/Theme.h"
#include "game/ChatView.h"
#include "game/PaintView.h"
#include "game/ReportChatWindowView.h"
#include "game/ReportWindowView.h"
#include "engine/render/QuadDraw.h"
#include "engine/render/RenderDevice.h"
#include "platform/base64/Base64.h"
#include "online/TcbData.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

class ChatScreenshot : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    TcbData::myPlayerData.ZeltId = UserInfo::zeltID = "zelt-me";
    auto holder = std::make_shared<RoomV3>();
    holder->RoomInfo = std::make_shared<RoomRecord>();
    holder->RoomInfo->id = "204816357";
    for (auto [id, name] : {std::pair{"zelt-me", "我"}, {"p2", "小红"}, {"p3", "<b>阿强</b>"}}) {
      auto player = std::make_shared<RoomPlayerRecord>();
      player->id = id;
      player->name = name;
      holder->RoomInfo->playerList.push_back(player);
    }
    NetworkManager::roomV3 = holder;
  }
  void TearDown() override {
    NetworkManager::roomV3.reset();
    TcbData::myPlayerData = {};
    UserInfo::zeltID.clear();
    ScreenshotTest::TearDown();
  }
  void BuildChat() {
    masks = &DialogMasks::Build(*canvas);
    report = &ReportChatWindowView::Build(*canvas, *masks);
    chat = &ChatView::Build(*canvas, *events, *report);
    chat->normalSize = 168; // what the scene's ChatViewSize sets on the reference canvas
    chat->blueBG->SetSizeDelta({0, chat->normalSize});
    chat->gameObject().SetActive(true);
    chat->AddSystemMessage("小红 加入了房间。");
    chat->OnNewMessageArrival("p2", "大家好！这局画什么？");
    chat->OnNewMessageArrival("p3", "<color=#FF0000>我先来</color>");
    chat->OnNewMessageArrival("zelt-me", "准备好了，开始吧");
    chat->OnNewMessageArrival("p2", "我画得很丑，别笑 ***");
    chat->AddSystemMessage("阿强 已经离线。");
  }
  void Save(const qb::Image& shot, const char* file) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(shot, file));
  }
  DialogMasks* masks = nullptr;
  ReportChatWindowView* report = nullptr;
  ChatView* chat = nullptr;
};

TEST_F(ChatScreenshot, CollapsedOverTheRoom) {
  FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
  ui::Image& card = ui::UiFactory::CreatePanel(*canvas, "Room", ui::theme::kSurface, ui::theme::kRadiusLarge,
                                               {0.5f, 0.5f}, {0, 200}, {1032, 1200});
  GameObject& title = ui::UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -100}, {900, 100});
  ui::UiFactory::CreateLabel(title, "Text", "房间 204816357", ui::theme::kFontTitle, ui::theme::kInk);
  BuildChat();
  for (int i = 0; i < 10; ++i) Shot();
  const qb::Image shot = Shot();
  Save(shot, "chat_room.png");
  EXPECT_EQ(chat->newMsgCount, 3);
  EXPECT_EQ(chat->newMsgText->text(), "3");
  // The input row and the collapsed lines above it are drawn at the bottom of the screen.
  EXPECT_GT(Inked(shot, 20, 860, 520, 930), 500);
  EXPECT_GT(Inked(shot, 20, 780, 470, 850), 200);
}

TEST_F(ChatScreenshot, ExpandedOverTheDrawingPanel) {
  PaintView& paint = PaintView::Build(*canvas, *events);
  paint.gameObject().SetActive(true);
  BuildChat();
  chat->OnExpandButtonClicked();
  for (int i = 0; i < 30; ++i) Shot();
  const qb::Image shot = Shot();
  Save(shot, "chat_game.png");
  EXPECT_EQ(chat->blueBG->sizeDelta().y, chat->expandedSize);
  EXPECT_FALSE(chat->newMsgNode->activeSelf());
  EXPECT_GT(Inked(shot, 20, 480, 520, 840), 5000); // the expanded window
}

TEST_F(ChatScreenshot, TheReportWindowFromAName) {
  BuildChat();
  Shot();
  ClickText* click = nullptr;
  for (ui::Label* line : chat->Lines())
    if (ClickText* c = line->gameObject().GetComponent<ClickText>(); c && c->zeltId == "p3") click = c;
  ASSERT_NE(click, nullptr);
  click->Open();
  for (int i = 0; i < 30; ++i) Shot();
  const qb::Image shot = Shot();
  Save(shot, "report_chat_window.png");
  ASSERT_TRUE(report->gameObject().activeSelf());
  EXPECT_EQ(report->reportingUserZeltID, "p3");
  EXPECT_EQ(report->blackText->text(), "加入黑名单");
}

TEST_F(ChatScreenshot, TheDrawingReportWindowWithItsSnapshot) {
  SdlImageCodec codec;
  ReportWindowView& window = ReportWindowView::Build(*canvas, DialogMasks::Build(*canvas), &codec);
  // A drawing: a white sheet with a red bar across it.
  RenderDevice& device = platform->Device();
  TexturePtr drawing = device.CreateRenderTarget(512, 512);
  device.SetRenderTarget(drawing.get());
  device.Clear(Color::White());
  QuadDraw bar;
  bar.corners = {Vec2{0, 200}, Vec2{512, 200}, Vec2{512, 312}, Vec2{0, 312}};
  bar.color = Color::FromHex(0xE04040FF);
  device.DrawQuad(bar);
  device.SetRenderTarget(nullptr);
  window.reportingUser = "p3";
  window.reportingUserZeltID = "p3";
  window.reportingPaintData = drawing;
  window.reportingChainIndex = 1;
  window.gameObject().SetActive(true);
  for (int i = 0; i < 10; ++i) Shot();
  const qb::Image shot = Shot();
  Save(shot, "report_drawing_window.png");
  // The snapshot: Base64 of a JPEG of the drawing, at its size, with the bar where it was drawn.
  std::vector<std::uint8_t> jpeg;
  std::string error;
  ASSERT_TRUE(base64::Decode(window.paintCache, jpeg, error)) << error;
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const std::optional<qb::Image> picture = codec.Decode(jpeg);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 512);
  const Rgba8 middle = picture->GetPixel(256, 256), top = picture->GetPixel(256, 50);
  EXPECT_GT(middle.r, 180);
  EXPECT_LT(middle.g, 100);
  EXPECT_GT(top.g, 220);
  EXPECT_EQ(window.reportUserName->text(), ReportChatWindowView::Title("<b>阿强</b>"));
}

} // namespace
} // namespace qb
