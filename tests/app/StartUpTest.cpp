// The program's start-up against the local backend as a process (with its instant-messaging server): from the
// profile's store account through the signed ticket, the instant-messaging and cloud sign-ins to the ready lobby;
// and the closing dialog when the backend is not there.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace qb {
namespace {

using test::ChildProcess;

std::string SourceDir() { return std::getenv("QUIBBO_SOURCE_DIR"); }

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's development settings with the cloud and the instant-messaging server at the given ports.
void WriteSettings(const std::filesystem::path& path, int httpPort, int imPort) {
  std::string text = ReadText(SourceDir() + "/assets/game_settings.json");
  for (std::size_t at; (at = text.find("127.0.0.1:8998")) != std::string::npos;)
    text.replace(at, 14, "127.0.0.1:" + std::to_string(httpPort));
  const std::string im = "\"devIMPort\": 8997";
  const std::size_t at = text.find(im);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, im.size(), "\"devIMPort\": " + std::to_string(imPort));
  std::ofstream(path) << text;
}

// A loopback port nobody listens on: one the system hands out, closed again.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct ClientRun {
  int status = -1;
  std::string log;
  std::string settingsStore; // the profile's settings file(s), concatenated
};

// Runs the game headless with its own profile and the given settings until it ends.
ClientRun RunGame(const test::TempDir& home, const std::filesystem::path& settings, int frames) {
  const std::filesystem::path profile = home.path() / "player";
  ChildProcess client({QUIBBO_CLIENT, "--headless", std::to_string(frames), "--screenshot",
                       (home.path() / "shot.png").string(), "--profile", profile.string()},
                      {"QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets", "QUIBBO_GAME_SETTINGS=" + settings.string()});
  EXPECT_TRUE(client.Started());
  ClientRun run;
  const std::optional<int> status = client.WaitForExit(std::chrono::seconds(120));
  EXPECT_TRUE(status.has_value()) << "the game did not end:\n" << client.Output();
  if (status) run.status = *status;
  run.log = client.Output();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(profile))
    if (entry.is_regular_file() && entry.path().extension() == ".json") run.settingsStore += ReadText(entry.path());
  return run;
}

std::string StoredValue(const std::string& settingsText, const std::string& key) {
  std::smatch match;
  const std::regex pattern("\"" + key + "\"\\s*:\\s*\\{\\s*\"string\"\\s*:\\s*\"([^\"]+)\"");
  return std::regex_search(settingsText, match, pattern) ? match[1].str() : std::string();
}

TEST(StartUp, TheGameSignsInWithItsStoreAccountThroughTheBackendToTheReadyLobby) {
  test::TempDir home;
  ChildProcess server({QUIBBO_DEVSERVER, "--http-port", "0", "--room-port", "0", "--im-port", "0", "--db",
                       (home.path() / "devserver.db").string(), "--im-dir", (home.path() / "im").string()},
                      {"QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets"});
  ASSERT_TRUE(server.Started());
  const std::regex ready(R"(cloud on 127\.0\.0\.1:(\d+), rooms on .*instant messaging on 127\.0\.0\.1:(\d+))");
  std::smatch ports;
  ASSERT_TRUE(server.ReadUntil([&](const std::string& out) { return std::regex_search(out, ports, ready); },
                               std::chrono::seconds(30)))
      << server.Output();
  const std::filesystem::path settings = home.path() / "game_settings.json";
  WriteSettings(settings, std::stoi(ports[1]), std::stoi(ports[2]));

  const ClientRun first = RunGame(home, settings, 30);
  EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.log;
  EXPECT_NE(first.log.find("start-up: signed in as zelt-"), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("start-up: ready"), std::string::npos) << first.log;
  EXPECT_EQ(first.log.find("sign-in failed"), std::string::npos) << first.log;
  const std::string id = StoredValue(first.settingsStore, "store_user_id");
  const std::string token = StoredValue(first.settingsStore, "store_access_token");
  ASSERT_FALSE(id.empty()) << first.settingsStore;
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(first.log.find(token), std::string::npos) << "the store token was logged";

  // The profile keeps its account: the second start signs in as the same player (the backend bound the token).
  const ClientRun second = RunGame(home, settings, 30);
  EXPECT_NE(second.log.find("start-up: signed in as " + id), std::string::npos) << second.log;
  EXPECT_NE(second.log.find("start-up: ready"), std::string::npos) << second.log;

  server.Signal(SIGTERM);
  EXPECT_TRUE(server.WaitForExit(std::chrono::seconds(20)).has_value()) << server.Output();
  const std::string backendLog = server.Output();
  EXPECT_EQ(backendLog.find(token), std::string::npos) << "the store token was logged by the backend";
}

TEST(StartUp, WithTheBackendDownTheSignInEndsInItsClosingDialog) {
  test::TempDir home;
  const std::filesystem::path settings = home.path() / "game_settings.json";
  WriteSettings(settings, ClosedPort(), ClosedPort());
  const auto began = std::chrono::steady_clock::now();
  const ClientRun run = RunGame(home, settings, 30);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
  // The refused connection is a failed request, which ends the ticket requests at once.
  EXPECT_NE(run.log.find("start-up: sign-in failed: 用户信息验证失败 错误码:"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("start-up: ready"), std::string::npos) << run.log;
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
}

} // namespace
} // namespace qb
