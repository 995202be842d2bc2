// Whole-program runs: the game client headless (its start menu, the tour's dialog) and the development backend as a
// process on ports it picks, answering over loopback and stopping on SIGTERM.
#include "app/GameTour.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "shell/DialogMasks.h"
#include "shell/LogoSceneController.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace qb {
namespace {

using test::ChildProcess;

std::string SourceDir() { return std::getenv("QUIBBO_SOURCE_DIR"); }

// The client's environment: its own settings and data folders, the repository's assets.
std::vector<std::string> ClientEnv(const test::TempDir& home) {
  return {"XDG_CONFIG_HOME=" + (home.path() / "config").string(), "XDG_DATA_HOME=" + (home.path() / "data").string(),
          "QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets"};
}

std::optional<Image> ReadPng(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return std::nullopt;
  return SdlImageCodec().Decode(bytes);
}

// Whether the pixel at a point of the 1080 x 1920 canvas (drawn at half size) is within `tolerance` of `hex`.
::testing::AssertionResult PixelNear(const Image& image, int canvasX, int canvasY, std::uint32_t hex,
                                     int tolerance = 12) {
  const Rgba8 p = image.GetPixel(canvasX / 2, canvasY / 2);
  const int want[3] = {static_cast<int>(hex >> 16 & 0xFF), static_cast<int>(hex >> 8 & 0xFF),
                       static_cast<int>(hex & 0xFF)};
  const int got[3] = {p.r, p.g, p.b};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "pixel at canvas (" << canvasX << ", " << canvasY << ") is rgb(" << got[0]
                                           << ", " << got[1] << ", " << got[2] << "), not #" << std::hex << hex;
  }
  return ::testing::AssertionSuccess();
}

// Runs the client headless for `frames` frames (a count, or "end") and answers its screenshot (the run must end
// with 0).
std::optional<Image> RunClient(const std::string& frames, std::vector<std::string> extraArgs,
                               std::string* log = nullptr) {
  test::TempDir home;
  const std::filesystem::path shot = home.path() / "shot.png";
  std::vector<std::string> args{QUIBBO_CLIENT, "--headless", frames, "--screenshot", shot.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  ChildProcess client(args, ClientEnv(home));
  EXPECT_TRUE(client.Started());
  // A bound, not a timing: a whole tour is about a thousand frames, slow under the sanitizers on a busy machine.
  const std::optional<int> status = client.WaitForExit(std::chrono::seconds(300));
  if (log) *log = client.Output();
  EXPECT_TRUE(status.has_value()) << "the client did not end:\n" << client.Output();
  if (!status) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ":\n" << client.Output();
  std::optional<Image> image = ReadPng(shot);
  EXPECT_TRUE(image.has_value()) << "no screenshot:\n" << client.Output();
  return image;
}

constexpr std::uint32_t kPrimary = 0xFF7A59;   // theme::kPrimary: the start and retry buttons
constexpr std::uint32_t kSecondary = 0x4C9AFF; // theme::kSecondary: the friend and quit buttons
constexpr std::uint32_t kSurface = 0xFFFFFF;   // theme::kSurface: cards

TEST(WholeProgram, HeadlessRunShowsTheGameStartMenu) {
  // Past the boot notice: the start menu is shown once the notice overlay has faded out.
  const std::optional<Image> shot =
      RunClient(std::to_string(std::lround((LogoSceneController::kBootSeconds + 0.5) * 60)), {"--no-sign-in"});
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 540);
  EXPECT_EQ(shot->Height(), 960);
  // The start menu's card with its buttons, not the widget gallery: 开始游戏, then 好友 below it.
  EXPECT_TRUE(PixelNear(*shot, 280, 840, kPrimary));
  EXPECT_TRUE(PixelNear(*shot, 280, 1000, kSecondary));
  EXPECT_TRUE(PixelNear(*shot, 540, 1500, kSurface));
}

TEST(WholeProgram, TourReachesTheRetryAndQuitDialogOverTheDimmedShell) {
  // Half a second after the dialog's mask has fully dimmed the screen, well before the tour answers it.
  // The tour begins on the ready start menu, after the boot notice.
  constexpr double kSeconds =
      LogoSceneController::kBootSeconds + 0.2 + app::GameTour::kDialogAt + DialogMasks::kFadeInSeconds + 0.5;
  static_assert(kSeconds < LogoSceneController::kBootSeconds + app::GameTour::kDialogAt + app::GameTour::kDialogSeconds);
  std::string log;
  const std::optional<Image> shot = RunClient(std::to_string(std::lround(kSeconds * 60)), {"--tour"}, &log);
  ASSERT_TRUE(shot);
  EXPECT_NE(log.find("tour: dialog with retry and quit"), std::string::npos) << log;
  // The dialog's card, its 关闭游戏 (left) and 重试 (right) buttons, and the dimmed shell around it.
  EXPECT_TRUE(PixelNear(*shot, 540, 640, kSurface));
  EXPECT_TRUE(PixelNear(*shot, 200, 1160, kSecondary));
  EXPECT_TRUE(PixelNear(*shot, 600, 1160, kPrimary));
  for (const auto& [x, y] : {std::pair{40, 40}, std::pair{1040, 1880}, std::pair{540, 1600}}) {
    const Rgba8 p = shot->GetPixel(x / 2, y / 2);
    EXPECT_LT(p.r + p.g + p.b, 3 * 80) << "not dimmed at canvas (" << x << ", " << y << ")";
  }
}

// `--headless end` (what scripts/run passes for a tour without a display) walks the whole tour, whatever its
// length, and only then draws the screenshot: the appearance window, the tour's last step.
TEST(WholeProgram, AHeadlessTourRunsToItsEndBeforeItsScreenshot) {
  std::string log;
  const std::optional<Image> shot = RunClient("end", {"--tour"}, &log);
  ASSERT_TRUE(shot);
  const std::size_t done = log.find("tour: done");
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_LT(done, log.find("screenshot of frame")) << log;
  EXPECT_TRUE(PixelNear(*shot, 690, 922, kPrimary));    // the selected 女生 tab
  EXPECT_TRUE(PixelNear(*shot, 540, 1596, kSecondary)); // 返回
}

// Started from an unrelated folder, with no asset folder named, the game still finds its error-code table (beside
// the executable); its profile folder takes its log.
TEST(WholeProgram, TheGameFindsItsAssetsFromAnyWorkingFolderAndLogsIntoItsProfile) {
  test::TempDir home;
  const std::filesystem::path profile = home.path() / "player-a";
  ChildProcess client({QUIBBO_CLIENT, "--headless", "120", "--profile", profile.string(), "--no-sign-in"},
                      {"QUIBBO_ASSETS_DIR=", "QUIBBO_GAME_SETTINGS="}, home.path().string());
  ASSERT_TRUE(client.Started());
  const std::optional<int> status = client.WaitForExit(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << client.Output();
  std::ifstream logFile(profile / "quibbo.log");
  const std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  EXPECT_NE(log.find("更新ErrorCode成功"), std::string::npos) << log;
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

bool TcpConnects(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

TEST(WholeProgram, DevServerServesOnPortsItPicksAndStopsOnSigterm) {
  test::TempDir home;
  const std::filesystem::path db = home.path() / "devserver.db";
  ChildProcess server({QUIBBO_DEVSERVER, "--http-port", "0", "--room-port", "0", "--db", db.string(), "--dev-hooks"},
                      {});
  ASSERT_TRUE(server.Started());
  const std::regex ready(R"(cloud on 127\.0\.0\.1:(\d+), rooms on 127\.0\.0\.1:(\d+))");
  std::smatch ports;
  ASSERT_TRUE(server.ReadUntil([&](const std::string& out) { return std::regex_search(out, ports, ready); },
                               std::chrono::seconds(20)))
      << server.Output();
  const int httpPort = std::stoi(ports[1]);
  const int roomPort = std::stoi(ports[2]);
  EXPECT_NE(httpPort, 0);
  EXPECT_NE(roomPort, 0);
  EXPECT_TRUE(TcpConnects(roomPort));

  // A whole sign-in over HTTP: a ticket from the dev hook, a session for it, the signed-in user.
  httplib::Client http("127.0.0.1", httpPort);
  http.set_connection_timeout(5);
  http.set_read_timeout(5);
  const httplib::Headers env{{"X-Cloud-Env", "quibbo-dev"}};
  auto ticket = http.Post("/dev/v1/ticket", R"({"zeltId":"app-test"})", "application/json");
  ASSERT_TRUE(ticket);
  ASSERT_EQ(ticket->status, 200);
  const nlohmann::json issued = nlohmann::json::parse(ticket->body);
  nlohmann::json signIn = {{"ticket", issued.at("LoginTicket")}};
  auto session = http.Post("/cloud/v1/auth/ticket", env, signIn.dump(), "application/json");
  ASSERT_TRUE(session);
  ASSERT_EQ(session->status, 200);
  const std::string access = nlohmann::json::parse(session->body).at("accessToken");
  httplib::Headers signedIn = env;
  signedIn.emplace("Authorization", "Bearer " + access);
  auto user = http.Get("/cloud/v1/user", signedIn);
  ASSERT_TRUE(user);
  ASSERT_EQ(user->status, 200);
  EXPECT_EQ(nlohmann::json::parse(user->body).at("uuid").get<std::string>().size(), 32u);
  auto refused = http.Post("/cloud/v1/auth/ticket", env, R"({"ticket":"not-a-ticket"})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  server.Signal(SIGTERM);
  const std::optional<int> status = server.WaitForExit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the backend did not stop:\n" << server.Output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ":\n" << server.Output();
  EXPECT_NE(server.Output().find("stopping on signal"), std::string::npos) << server.Output();
  EXPECT_TRUE(std::filesystem::exists(db));
  EXPECT_FALSE(TcpConnects(roomPort));
}

} // namespace
} // namespace qb
