// The program's start-up against the local backend as a process (with its instant-messaging server): from the
// profile's store account through the signed ticket, the instant-messaging and cloud sign-ins to the ready lobby;
// and the closing dialog when the backend is not there.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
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

struct ClientRun {
  int status = -1;
  std::string log;
  std::string settingsStore; // the profile's settings file(s), concatenated
};

// A profile whose player has given the first-run consent, with the store account `account` (id and token) when
// one is named.
void PrepareProfile(const std::filesystem::path& profile, std::optional<std::pair<std::string, std::string>> account) {
  std::filesystem::create_directories(profile);
  nlohmann::json document = {{"version", 1}, {"values", nlohmann::json::object()}};
  if (std::filesystem::exists(profile / "settings.json"))
    document = nlohmann::json::parse(ReadText(profile / "settings.json"));
  document["values"]["privacy_first"] = {{"int", 1}};
  if (account) {
    document["values"]["store_user_id"] = {{"string", account->first}};
    document["values"]["store_nickname"] = {{"string", "玩家" + account->first.substr(5, 4)}};
    document["values"]["store_access_token"] = {{"string", account->second}};
  }
  std::ofstream(profile / "settings.json") << document.dump();
}

// The backend as a process (with its instant-messaging server) on ports it picks, with extra (test) options, and
// the game's settings file naming its ports.
struct Backend {
  Backend(const test::TempDir& home, std::vector<std::string> extra = {})
      : settings(home.path() / "game_settings.json") {
    std::vector<std::string> args{QUIBBO_DEVSERVER,
                                  "--http-port",
                                  "0",
                                  "--room-port",
                                  "0",
                                  "--im-port",
                                  "0",
                                  "--db",
                                  (home.path() / "devserver.db").string(),
                                  "--im-dir",
                                  (home.path() / "im").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    server =
        std::make_unique<ChildProcess>(args, std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets"});
    EXPECT_TRUE(server->Started());
    const std::regex ready(R"(cloud on 127\.0\.0\.1:(\d+), rooms on .*instant messaging on 127\.0\.0\.1:(\d+))");
    std::smatch ports;
    up = server->ReadUntil([&](const std::string& out) { return std::regex_search(out, ports, ready); },
                           std::chrono::seconds(30));
    EXPECT_TRUE(up) << server->Output();
    if (up) WriteSettings(settings, std::stoi(ports[1]), std::stoi(ports[2]));
  }
  std::unique_ptr<ChildProcess> server;
  std::filesystem::path settings;
  bool up = false;
};

// Runs the game headless with its own profile (consent given, the store account when one is named) and the given
// settings until it ends. `acceptFirstRun`: the profile is left as it is and the game answers the consent and the
// notice itself, as scripts/run's headless demo does.
ClientRun RunGame(const test::TempDir& home, const std::filesystem::path& settings, int frames,
                  std::optional<std::pair<std::string, std::string>> account = std::nullopt,
                  bool acceptFirstRun = false) {
  const std::filesystem::path profile = home.path() / "player";
  std::vector<std::string> args{
      QUIBBO_CLIENT, "--headless",    std::to_string(frames), "--screenshot", (home.path() / "shot.png").string(),
      "--profile",   profile.string()};
  if (acceptFirstRun) {
    std::filesystem::create_directories(profile);
    args.emplace_back("--accept-first-run");
  } else {
    PrepareProfile(profile, std::move(account));
  }
  ChildProcess client(args,
                      {"QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets", "QUIBBO_GAME_SETTINGS=" + settings.string()});
  EXPECT_TRUE(client.Started());
  ClientRun run;
  const std::optional<int> status = client.WaitForExit(std::chrono::seconds(300));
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
  Backend backend(home);
  ASSERT_TRUE(backend.up);
  const std::filesystem::path& settings = backend.settings;
  ChildProcess& server = *backend.server;

  // The first start on a new profile, as scripts/run's headless demo makes it: the consent and the backend's
  // start-up notice are answered as the player would, and the game reaches the ready lobby.
  // The frames are counted while the windows fade in and wait: enough for both and the lobby after them.
  const ClientRun first = RunGame(home, settings, 90, std::nullopt, true);
  EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.log;
  EXPECT_NE(first.log.find("first-run consent answered 同意"), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("start-up: privacy consent given"), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("start-up: signed in as zelt-"), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("start-up: notice 1 shown"), std::string::npos) << first.log;
  EXPECT_NE(first.log.find("start-up: ready"), std::string::npos) << first.log;
  EXPECT_EQ(first.log.find("sign-in failed"), std::string::npos) << first.log;
  EXPECT_TRUE(std::filesystem::exists(home.path() / "shot.png"));
  const std::string id = StoredValue(first.settingsStore, "store_user_id");
  const std::string token = StoredValue(first.settingsStore, "store_access_token");
  ASSERT_FALSE(id.empty()) << first.settingsStore;
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(first.log.find(token), std::string::npos) << "the store token was logged";

  // The profile keeps its account and the consent: the second start signs in as the same player (the backend
  // bound the token), and the notice it has read is not shown again.
  const ClientRun second = RunGame(home, settings, 30);
  EXPECT_NE(second.log.find("start-up: signed in as " + id), std::string::npos) << second.log;
  EXPECT_EQ(second.log.find("start-up: notice"), std::string::npos) << second.log;
  EXPECT_NE(second.log.find("start-up: ready"), std::string::npos) << second.log;

  // Another token for the same store id is refused: the closing dialog with the backend's code.
  const ClientRun refused = RunGame(home, settings, 30, std::pair{id, std::string(64, 'f')});
  EXPECT_NE(refused.log.find("start-up: sign-in failed: 用户信息验证失败 错误码:30"), std::string::npos) << refused.log;
  EXPECT_EQ(refused.log.find("start-up: ready"), std::string::npos) << refused.log;

  server.Signal(SIGTERM);
  EXPECT_TRUE(server.WaitForExit(std::chrono::seconds(20)).has_value()) << server.Output();
  const std::string backendLog = server.Output();
  EXPECT_EQ(backendLog.find(token), std::string::npos) << "the store token was logged by the backend";
}

TEST(StartUp, WithTheBackendDownTheSignInEndsInItsClosingDialog) {
  test::TempDir home;
  const std::filesystem::path settings = home.path() / "game_settings.json";
  WriteSettings(settings, test::ClosedLoopbackPort(), test::ClosedLoopbackPort());
  const auto began = std::chrono::steady_clock::now();
  const ClientRun run = RunGame(home, settings, 30);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
  // The refused connection is a failed request, which ends the ticket requests at once.
  EXPECT_NE(run.log.find("start-up: sign-in failed: 用户信息验证失败 错误码:"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("start-up: ready"), std::string::npos) << run.log;
  // The store's update service is not there either: the update check fails and the start-up goes on.
  EXPECT_NE(run.log.find("start-up: the update check failed; going on"), std::string::npos) << run.log;
  // Well before the chain's own bounds (over 3 minutes of waits), however slowly a busy machine runs the boot.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(150));
}

// A build older than the oldest the store accepts is closed by the store's poller after the update check, before
// anything signs in; the store's message says why.
TEST(StartUp, ABuildTheStoreNoLongerAcceptsCloses) {
  test::TempDir home;
  Backend backend(home, {"--min-version", "999"});
  ASSERT_TRUE(backend.up);
  const ClientRun run = RunGame(home, backend.settings, 30);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
  EXPECT_NE(run.log.find("must be updated: 当前版本过低，请更新到 999"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("start-up: the store requires another build; closing"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("start-up: signed in"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("store: signed in"), std::string::npos) << run.log;
}

} // namespace
} // namespace qb

namespace qb {
namespace {

// Each failure of the chain beside the backend's ticket ends in its closing dialog, and the start-up stops there.
struct FailureCase {
  const char* name;
  std::vector<std::string> backendOptions;
  const char* dialog;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailure, EndsInItsClosingDialog) {
  const FailureCase& c = GetParam();
  test::TempDir home;
  const std::string id = "zelt-0123456789ab";
  std::vector<std::string> options = c.backendOptions;
  for (std::string& option : options)
    if (option == "ID") option = id;
  Backend backend(home, options);
  ASSERT_TRUE(backend.up);
  const auto began = std::chrono::steady_clock::now();
  const ClientRun run = RunGame(home, backend.settings, 30, std::pair{id, std::string(64, 'a')});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
  EXPECT_NE(run.log.find(std::string("start-up: sign-in failed: ") + c.dialog), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("start-up: ready"), std::string::npos) << run.log;
  // The boot notice, then each bound: three cloud sign-in attempts, or the instant-messaging sign-in's 15 s.
  // Bounds of a busy machine: the sanitised game on a loaded machine takes a multiple of its quiet time.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(240));
}

INSTANTIATE_TEST_SUITE_P(
    Chain, StartUpFailure,
    ::testing::Values(FailureCase{"Banned", {"--test-ban", "ID"}, "您的账号已被封停<br>解封日期为"},
                      FailureCase{"RecordUnreadable", {"--test-fault", "record"}, "登录失败"},
                      FailureCase{"InstantMessagingRefused", {"--test-fault", "im"}, "用户信息验证失败"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace qb

namespace qb {
namespace {

// The backend's cloud port, from the game's settings file for it.
std::string CloudPort(const Backend& backend) {
  std::smatch match;
  const std::string text = ReadText(backend.settings);
  std::regex_search(text, match, std::regex(R"(127\.0\.0\.1:(\d+))"));
  return match[1].str();
}

// A scripted lobby player on `profile` (consent given, the store account `id`) that signs in as the game does.
std::unique_ptr<ChildProcess> StoreSignedLobbyPlayer(const Backend& backend, const std::string& id,
                                                     const std::filesystem::path& profile, const std::string& steps) {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{QUIBBO_SCRIPTED_PLAYER, "--http-port", CloudPort(backend), "--zelt-id", id, "--profile",
                               profile.string(), "--store-sign-in", "1", "--lobby", steps, "--limit", "300"},
      std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + SourceDir() + "/assets",
                               "QUIBBO_GAME_SETTINGS=" + backend.settings.string()});
}

// A player whose game was killed in a room is offered that room at the next start, and saying yes brings them back
// into it. The player signs in as the game does (the store account of the profile, the backend's ticket, the cloud
// and instant messaging) as a scripted lobby player, makes a room and is killed there. The game then starts on that
// profile and stops at the offer, which waits for the player; the scripted player, started again on it, answers
// "是的" and is seated in the room again.
TEST(StartUp, AfterAKillInARoomTheNextStartOffersToRejoinItAndYesGoesBack) {
  test::TempDir home;
  Backend backend(home);
  ASSERT_TRUE(backend.up);
  const std::string id = "zelt-00000000beef";
  const std::filesystem::path profile = home.path() / "player";
  PrepareProfile(profile, std::pair{id, std::string(64, 'b')});
  const std::unique_ptr<ChildProcess> player =
      StoreSignedLobbyPlayer(backend, id, profile, "open|create|wait " + (home.path() / "never").string());
  ASSERT_TRUE(player->Started());
  // Bounded polling of its log (in the profile) until it is seated in its new room, then of its settings file until
  // the rejoin record it keeps then has been saved.
  std::string room;
  const std::regex seated(R"(CacheRejoinInfo: (\d+) )");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  for (; room.empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::smatch match;
    const std::string log = ReadText(profile / "quibbo.log");
    if (std::regex_search(log, match, seated)) room = match[1].str();
  }
  while (!room.empty() && ReadText(profile / "settings.json").find("my_current_room") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(room.empty()) << ReadText(profile / "report.txt") << ReadText(profile / "quibbo.log");
  EXPECT_NE(ReadText(profile / "quibbo.log").find("start-up: signed in as " + id), std::string::npos)
      << "the scripted player signs in through the start-up's chain";
  player->Signal(SIGKILL);
  player->WaitForExit(std::chrono::seconds(20));

  const ClientRun run = RunGame(home, backend.settings, 30);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
  EXPECT_NE(run.log.find("start-up: signed in as " + id), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("start-up: offering to rejoin room " + room), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("start-up: ready"), std::string::npos) << "the offer waits for the player:\n" << run.log;

  // Yes: the rejoin record is gone, and the reconnection seats the player in the room again.
  const std::unique_ptr<ChildProcess> back = StoreSignedLobbyPlayer(backend, id, profile, "rejoin yes");
  ASSERT_TRUE(back->Started());
  const std::optional<int> status = back->WaitForExit(std::chrono::seconds(300));
  const std::string report = ReadText(profile / "report.txt");
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << report << ReadText(profile / "quibbo.log");
  EXPECT_NE(report.find("room " + room + " "), std::string::npos) << report;
  const std::string log = ReadText(profile / "quibbo.log");
  EXPECT_NE(log.find("start-up: rejoining room " + room), std::string::npos) << log;
}

// Two players, each signed in as the game does with their own profile's store account, meet in one room: the
// first makes it, the second finds it by its number and joins.
TEST(StartUp, TwoPlayersSignedInThroughTheChainMeetInARoom) {
  test::TempDir home;
  Backend backend(home);
  ASSERT_TRUE(backend.up);
  const std::filesystem::path ownerProfile = home.path() / "owner", guestProfile = home.path() / "guest";
  const std::string ownerId = "zelt-0000000000a1", guestId = "zelt-0000000000b2";
  PrepareProfile(ownerProfile, std::pair{ownerId, std::string(64, 'c')});
  PrepareProfile(guestProfile, std::pair{guestId, std::string(64, 'd')});
  const std::string joined = (home.path() / "joined").string();
  const std::unique_ptr<ChildProcess> owner =
      StoreSignedLobbyPlayer(backend, ownerId, ownerProfile, "open|create|wait " + joined);
  ASSERT_TRUE(owner->Started());
  // Bounded polling of the owner's report until its room is made.
  std::string room;
  const std::regex made(R"(room (\d+) )");
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
       room.empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::smatch match;
    const std::string report = ReadText(ownerProfile / "report.txt");
    if (std::regex_search(report, match, made)) room = match[1].str();
  }
  ASSERT_FALSE(room.empty()) << ReadText(ownerProfile / "report.txt") << ReadText(ownerProfile / "quibbo.log");
  const std::unique_ptr<ChildProcess> guest =
      StoreSignedLobbyPlayer(backend, guestId, guestProfile, "open|search " + room + "|touch " + joined);
  ASSERT_TRUE(guest->Started());
  const std::optional<int> guestStatus = guest->WaitForExit(std::chrono::seconds(300));
  const std::optional<int> ownerStatus = owner->WaitForExit(std::chrono::seconds(60));
  const std::string guestReport = ReadText(guestProfile / "report.txt");
  EXPECT_TRUE(guestStatus && WIFEXITED(*guestStatus) && WEXITSTATUS(*guestStatus) == 0)
      << guestReport << ReadText(guestProfile / "quibbo.log");
  EXPECT_TRUE(ownerStatus && WIFEXITED(*ownerStatus) && WEXITSTATUS(*ownerStatus) == 0)
      << ReadText(ownerProfile / "report.txt");
  EXPECT_NE(guestReport.find("room " + room + " "), std::string::npos) << guestReport;
  for (const auto& [profile, id] : {std::pair{ownerProfile, ownerId}, std::pair{guestProfile, guestId}}) {
    EXPECT_NE(ReadText(profile / "quibbo.log").find("start-up: signed in as " + id), std::string::npos) << id;
  }
}

} // namespace
} // namespace qb
