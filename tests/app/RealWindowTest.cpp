// The game in a real window: an X server of its own (Xvfb), SDL's X11 video driver, the same counted frames on the
// manual clock as a headless run, so the window's picture can be held against the headless one.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "shell/LogoSceneController.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace qb {
namespace {

std::optional<Image> ReadPng(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return std::nullopt;
  return SdlImageCodec().Decode(bytes);
}

// An X server on a display it picks itself (-displayfd), listening on no TCP port; stopped with the object.
struct XServer {
  XServer() : process({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {}) {
    if (!process.Started()) return;
    const std::regex number(R"((^|\n)(\d+)\n)");
    std::smatch match;
    if (process.ReadUntil([&](const std::string& out) { return std::regex_search(out, match, number); },
                          std::chrono::seconds(20)))
      display = ":" + match[2].str();
  }
  ~XServer() {
    if (process.Started()) process.Signal(SIGTERM);
    (void)process.WaitForExit(std::chrono::seconds(10));
  }
  test::ChildProcess process;
  std::string display; // empty when the server did not come up
};

// Runs the game for `frames` counted frames, in a window on `display` or headless, and answers its screenshot.
std::optional<Image> RunGame(const std::string& display, int frames, std::string& output) {
  test::TempDir home;
  const std::filesystem::path shot = home.path() / "shot.png";
  const std::string source = std::getenv("QUIBBO_SOURCE_DIR");
  std::vector<std::string> env{"XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                               "XDG_DATA_HOME=" + (home.path() / "data").string(),
                               "QUIBBO_ASSETS_DIR=" + source + "/assets"};
  std::vector<std::string> args{QUIBBO_CLIENT, "--no-sign-in", "--screenshot", shot.string()};
  if (display.empty()) {
    args.insert(args.end(), {"--headless", std::to_string(frames)});
  } else {
    args.insert(args.end(), {"--frames", std::to_string(frames)});
    // The software renderer, as headless: the picture is the game's, not a GL driver's. The leak check is off
    // for this run only: SDL 2.26 keeps D-Bus open and unloads the X libraries it loaded at exit, so their
    // allocations are reported without a name to tell them by; the headless run below checks the game's own.
    env.insert(env.begin(),
               {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", "ASAN_OPTIONS=detect_leaks=0"});
  }
  test::ChildProcess game(args, env);
  EXPECT_TRUE(game.Started());
  const std::optional<int> status = game.WaitForExit(std::chrono::seconds(300));
  output = game.Output();
  EXPECT_TRUE(status.has_value()) << "the game did not end:\n" << output;
  if (!status) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ":\n" << output;
  return ReadPng(shot);
}

TEST(RealWindow, TheWindowShowsWhatTheHeadlessRunDrawsAndClosesCleanly) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb (scripts/install-deps installs it)";
  XServer x;
  if (x.display.empty()) GTEST_SKIP() << "the X server did not start:\n" << x.process.Output();

  // Past the boot notice, on the start menu.
  const int frames = static_cast<int>(std::lround((LogoSceneController::kBootSeconds + 0.5) * 60));
  std::string windowLog;
  std::string headlessLog;
  const std::optional<Image> window = RunGame(x.display, frames, windowLog);
  const std::optional<Image> headless = RunGame("", frames, headlessLog);
  ASSERT_TRUE(window) << windowLog;
  ASSERT_TRUE(headless) << headlessLog;
  EXPECT_NE(windowLog.find("SDL window platform"), std::string::npos) << windowLog; // not the dummy driver
  EXPECT_NE(windowLog.find("window closed"), std::string::npos) << windowLog;
  EXPECT_EQ(windowLog.find("[error]"), std::string::npos) << windowLog;

  ASSERT_EQ(window->Width(), headless->Width());
  ASSERT_EQ(window->Height(), headless->Height());
  // The window's renderer may differ from the headless software one in edge shading only.
  std::size_t differing = 0;
  for (int y = 0; y < window->Height(); ++y) {
    for (int x0 = 0; x0 < window->Width(); ++x0) {
      const Rgba8 a = window->GetPixel(x0, y);
      const Rgba8 b = headless->GetPixel(x0, y);
      if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24) ++differing;
    }
  }
  const std::size_t pixels = static_cast<std::size_t>(window->Width()) * static_cast<std::size_t>(window->Height());
  EXPECT_LT(differing, pixels / 100) << differing << " of " << pixels << " pixels differ";
  // The X server is still up: the game closed its window rather than taking the server down.
  EXPECT_FALSE(x.process.WaitForExit(std::chrono::seconds(0)).has_value());
}

} // namespace
} // namespace qb
