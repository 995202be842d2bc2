// The waiting room on a headless canvas over a room that the network manager holds (no room server): the view
// with its overlays, the avatar catalogue, a recording analytics sink, and helpers to enter a room and read the
// seats and the toast.
#pragma once

#include "content/AvatarCatalogueFile.h"
#include "content/AvatarStorage.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/MemorySettingsStore.h"
#include "lobby/ReadyListNode.h"
#include "lobby/ReadyListView.h"
#include "online/TcbData.h"
#include "platform/analytics/Analytics.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "shell/SimpleAlertView.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace qb::test {

// Puts the waiting room view on a headless canvas and feeds it from a room record placed straight
// into NetworkManager, with no server behind it. Player makes the seated players, EnterRoom stores
// the room and then activates the view, and the small readers report seats and toast. Analytics
// events end up as text lines in the fixture's vector through the sink. SetUp has to build the
// overlays before attaching them to the view, and tests change the stored room and raise
// NetworkManager's events to make the view follow.
class RecordingSink : public analytics::AnalyticsSink {
public:
  explicit RecordingSink(std::vector<std::string>& out) : out_(out) {}
  void Start(std::string_view, std::string_view channel) override { out_.push_back("start " + std::string(channel)); }
  // Flattens an event into its name followed by " key=value" for each attribute, in the order the
  // container yields them, such as "1 dict=动物#水果 time=90 player=3".
  void RecordEvent(std::string_view name, const analytics::Attributes& attributes) override {
    std::string line(name);
    for (const auto& [k, v] : attributes) line += " " + k + "=" + v;
    out_.push_back(line);
  }

private:
  // Held by reference, so the vector must outlive the sink.
  std::vector<std::string>& out_;
};

// A net state of 1 is a present player; the tests use 2 for one who is away, shown greyed with a
// prefix before the name.
inline std::shared_ptr<RoomPlayerRecord> Player(std::string id, std::string name, int credit, bool ready, int net = 1) {
  auto p = std::make_shared<RoomPlayerRecord>();
  p->id = std::move(id);
  p->name = std::move(name);
  p->customPlayerStatus = ready ? 1 : 0;
  p->commonNetworkState = net;
  // Reads p->id because the parameter has been moved from. Doubled braces are literal ones in fmt,
  // so bo with credit 70 gives {"id":"bo","c":70,"l":3,"b":"..."}. The id is inserted unescaped
  // and must not contain quotes or backslashes.
  p->customProfile = fmt::format(R"({{"id":"{}","c":{},"l":3,"b":"{}"}})", p->id, credit,
                                 AvatarStorage::RandomGenerate(credit % 2 == 0).ToBase64Str());
  return p;
}

class ReadyListViewTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    qb::log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.ZeltId = "me";
    const auto catalogue =
        LoadAvatarCatalogueFile(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json");
    GameObject& avatars = engine->ActiveScene().CreateObject("Avatars");
    avatars.SetActive(false);
    avatars.AddComponent<AvatarStorage>().allCollections = catalogue.collections;
    avatars.SetActive(true);
    Shot();
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    view = &ReadyListView::Build(*canvas, *events);
    view->storePageURL = "https://store.example/quibbo";
    DialogMasks& masks = DialogMasks::Build(*canvas);
    dialog = &ErrorDialog::Build(*canvas, masks);
    mask = &masks;
    circle = &ConnectionCircle::Build(*canvas, masks);
    SimpleAlertView::Build(*canvas);
    view->Attach(*dialog, *circle, masks, nullptr);
    // Installed last, so events raised while the view is being built do not reach the recorded
    // lines.
    old = analytics::SetCurrent(std::make_unique<RecordingSink>(recorded));
  }
  // The recording sink is removed first, and the room is released before the scene goes down. The
  // settings store stays current until the scene is gone.
  void TearDown() override {
    analytics::SetCurrent(nullptr);
    NetworkManager::roomV3.reset();
    ScreenshotTest::TearDown();
    SettingsStore::SetCurrent(nullptr);
    qb::log::SetStderrEnabled(true);
  }

  // A room of 8 with three players: me, an away player of credit 59 and one of credit 70.
  void EnterRoom(const std::string& owner) {
    EnterRoom(owner, {Player("me", "我自己", 90, owner == "me"), Player("amy", "阿美", 59, false, 2),
                      Player("bo", "小波", 70, true)});
  }
  // A room of 8 of `type` with these players, and the waiting room shown for it (half a second).
  void EnterRoom(const std::string& owner, std::vector<std::shared_ptr<RoomPlayerRecord>> players,
                 std::string type = "11;jielong") {
    NetworkManager::roomV3 = std::make_shared<RoomV3>();
    auto room = std::make_shared<RoomRecord>();
    room->id = "204816357";
    room->type = std::move(type);
    // Decides the open seats: with three players, seats 0 to 2 are taken, 3 to 7 are open and the
    // rest are hidden.
    room->maxPlayers = 8;
    room->owner = owner;
    room->customProperties = R"({"paintTime":90,"dictName":"动物#水果","maxRound":16,"loop":1,"mode":0})";
    room->playerList = std::move(players);
    // The room must be in place before the view is activated below, since the view shows what the
    // manager holds.
    NetworkManager::roomV3->RoomInfo = room;
    view->gameObject().SetActive(true);
    for (int i = 0; i < 30; ++i) Shot();
  }
  void Save(const qb::Image& shot, const char* file) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(shot, file));
  }
  // The index is not checked; keep it from 0 to ReadyListView::kSeatCount - 1.
  ReadyListNode& Seat(int i) { return *view->headNodes[static_cast<std::size_t>(i)]; }
  // False for an empty handle as well as for a hidden icon. It looks at the icon's own flag, not
  // at its parents.
  static bool Shown(const Handle<GameObject>& icon) { return icon.Get() && icon.Get()->activeSelf(); }
  // Returns an empty string when there is no toast or it is hidden, so a matching text also proves
  // that the toast is up.
  std::string Toast() {
    SimpleAlertView* toast = SimpleAlertView::instance;
    return toast && toast->gameObject().activeSelf() ? std::string(toast->text->text()) : std::string();
  }

  MemorySettingsStore store;
  ReadyListView* view = nullptr;
  ErrorDialog* dialog = nullptr;
  DialogMasks* mask = nullptr;
  ConnectionCircle* circle = nullptr;
  std::vector<std::string> recorded;
  std::unique_ptr<analytics::AnalyticsSink> old;
};

} // namespace qb::test
