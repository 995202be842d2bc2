// A drawing report from the game scene to the local backend over real HTTP: the report window opened on a drawing
// takes its JPEG snapshot, and the backend stores the report with that picture, the reason and the room.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/SqliteStatement.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/QuadDraw.h"
#include "engine/render/RenderDevice.h"
#include "engine/routine/Routine.h"
#include "game/GameScene.h"
#include "game/GameStateController.h"
#include "game/ReportWindowView.h"
#include "game/UIViewTransitionManager.h"
#include "online/TcbData.h"
#include "platform/base64/Base64.h"
#include "shell/DrawGameSettings.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/CapturingLogSink.h"

#include <chrono>
#include <thread>

namespace qb::devserver {
namespace {

// The backend options and the client settings below both take this value, so that both ends of a
// request work with the same salt.
constexpr const char* kSignSalt = "testsaltab";

// Puts a real backend on loopback beside the engine of the screenshot fixture. The report travels
// from the window over HTTP into the store, and the test reads the store directly instead of
// trusting any reply the client got.
class ReportEndToEnd : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    CloudBackendOptions options;
    // Port 0 lets the system choose a free port. The real number is known only once the backend
    // has started, which is why the URL is put together after Start().
    options.port = 0;
    options.signedEndpoints.signSalt = kSignSalt;
    options.signedEndpoints.loginSalt = "testsaltab_LGN";
    backend = std::make_unique<CloudBackend>(options);
    backend->Start();
    auto s = std::make_unique<DrawGameSettings>();
    s->devServer = true;
    s->devTcbURL = "http://127.0.0.1:" + std::to_string(backend->Port());
    s->devSignSalt = kSignSalt;
    s->devLoginSalt = "testsaltab_LGN";
    // The settings and the player id are global and are set before the base SetUp runs, so
    // whatever it starts already sees the local backend's address.
    DrawGameSettings::instance = std::move(s);
    TcbData::myPlayerData.ZeltId = "reporter";
    ScreenshotTest::SetUp();
  }
  // The base fixture goes down first, while the settings and the backend still exist. The globals
  // are then cleared so that the next test does not inherit this player or a URL whose port is
  // gone.
  void TearDown() override {
    ScreenshotTest::TearDown();
    DrawGameSettings::instance.reset();
    TcbData::myPlayerData = {};
    backend.reset();
    log::SetStderrEnabled(true);
  }
  // Returns the rows as text in the order of the SELECT: 0 reporter, 1 target, 2 room, 3 chain
  // index, 4 picture, 5 note. The assertions index by these positions, so a change to the column
  // list must change them too.
  std::vector<std::vector<std::string>> StoredReports() {
    std::vector<std::vector<std::string>> rows;
    backend->Store().InTransaction([&](PlayerStore::Transaction& t) {
      Statement row(t.db(), "SELECT reporter, target, room_id, chain_index, paint, note FROM reports", {});
      while (row.Step())
        rows.push_back({row.Text(0), row.Text(1), row.Text(2), std::to_string(row.Int(3)), row.Text(4), row.Text(5)});
    });
    return rows;
  }

  test::CapturingLogSink sink;
  std::unique_ptr<CloudBackend> backend;
  SdlImageCodec codec;
};

TEST_F(ReportEndToEnd, TheReportReachesTheBackendWithItsPicture) {
  GameSceneOptions options;
  options.ui = &engine->System<ui::UiSystem>();
  options.codec = &codec;
  GameScene::Build(engine->ActiveScene(), options);
  Shot();
  ReportWindowView* window = GameStateController::instance->transitionManager->reportWindowView.Get();
  ASSERT_TRUE(window);

  RenderDevice& device = platform->Device();
  TexturePtr drawing = device.CreateRenderTarget(512, 512);
  // The drawing is painted on the GPU side: white all over, with a bar from x = 200 to 312 over
  // the full height. The pixel checks at the end use x = 256 inside the bar and x = 50 outside it.
  device.SetRenderTarget(drawing.get());
  device.Clear(Color::White());
  QuadDraw bar;
  bar.corners = {Vec2{200, 0}, Vec2{312, 0}, Vec2{312, 512}, Vec2{200, 512}};
  bar.color = Color::FromHex(0x3070D0FF);
  device.DrawQuad(bar);
  // Without this the frames that follow would be drawn into the drawing itself.
  device.SetRenderTarget(nullptr);
  GameStateController::instance->StartRoutine(window->Open("p9", "target-9", drawing, 3, 1));
  // Open() is a routine that moves on with the frames. The snapshot has to be in paintCache before
  // the click, so the test stops here if thirty frames did not produce it.
  for (int i = 0; i < 30; ++i) Shot();
  ASSERT_FALSE(window->paintCache.empty());
  window->OnReportClicked();

  std::vector<std::vector<std::string>> rows;
  // The request runs in real time, so the wait is limited by the wall clock and not by a number of
  // frames. Each pass still draws a frame to keep the client running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (rows.empty() && std::chrono::steady_clock::now() < deadline) {
    Shot();
    std::this_thread::yield();
    rows = StoredReports();
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "reporter");
  EXPECT_EQ(rows[0][1], "target-9");
  EXPECT_EQ(rows[0][2], "unknown"); // not in a room
  EXPECT_EQ(rows[0][3], "3");
  EXPECT_EQ(rows[0][5], "3 | 色情低俗");
  // The stored picture is the drawing: a JPEG with the blue bar down its middle.
  std::vector<std::uint8_t> jpeg;
  std::string error;
  ASSERT_TRUE(base64::Decode(rows[0][4], jpeg, error)) << error;
  const std::optional<qb::Image> picture = codec.Decode(jpeg);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 512);
  // JPEG is lossy, so the colours are checked against wide limits. The bar was drawn with red 48
  // and blue 208, which leaves room for red under 100 and blue over 160; the white ground has red
  // 255 against a limit of 220.
  EXPECT_GT(picture->GetPixel(256, 256).b, 160);
  EXPECT_LT(picture->GetPixel(256, 256).r, 100);
  EXPECT_GT(picture->GetPixel(50, 256).r, 220);
}

} // namespace
} // namespace qb::devserver
