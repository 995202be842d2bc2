// The settings asset: twin selection, loading, and the committed development asset.
#include "shell/DrawGameSettings.h"

#include "tests/support/CapturingLogSink.h"
#include "shell/Statics.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace qb {
namespace {

// Checks how the settings choose between two sets of endpoint values, and how the settings asset
// is found, read and refused. Twins fills both sets with two-letter markers, so that a getter's
// result shows which set it read; the table and the tooling test work on such in-memory objects.
// The file fixture instead writes text to a temporary path and goes through Load or, with the
// environment variable set, through Setting. Setting keeps its outcome between calls, so the tests
// that use it depend on the statics being reset around them. The last test loads the asset of the
// source tree.
DrawGameSettings Twins(bool dev, bool local) {
  DrawGameSettings s;
  s.devServer = dev;
  s.localServer = local;
  s.zeltRoomAPPID = "za", s.zeltRoomKey = "zk", s.zeltRoomURL = "zu", s.zeltTcbURL = "zt", s.zeltEnvId = "ze";
  s.devRoomAPPID = "da", s.devRoomKey = "dk", s.devRoomURL = "du", s.devTcbURL = "dt", s.devEnvId = "de";
  return s;
}

struct TwinRow {
  bool dev, local;
  const char* prefix;
  // Expected UseLocalServer(): localServer counts only together with devServer.
  bool useLocal;
};

class DrawGameSettingsTwins : public testing::TestWithParam<TwinRow> {};

TEST_P(DrawGameSettingsTwins, PicksOneTwinForEveryEndpoint) {
  // With dev true the prefix is "d", so roomAPPID() must be "da" and EnvID() "de"; a getter
  // reading the other twin would return a "z" text and fail its line.
  const DrawGameSettings s = Twins(GetParam().dev, GetParam().local);
  const std::string p = GetParam().prefix;
  EXPECT_EQ(s.roomAPPID(), p + "a");
  EXPECT_EQ(s.roomKey(), p + "k");
  EXPECT_EQ(s.roomURL(), p + "u");
  EXPECT_EQ(s.tcbURL(), p + "t");
  EXPECT_EQ(s.EnvID(), p + "e");
  EXPECT_EQ(s.DevServer(), GetParam().dev);
  EXPECT_EQ(s.UseLocalServer(), GetParam().useLocal);
}

// All four flag combinations. The second row has localServer without devServer and must still give
// the release twin and no local server.
INSTANTIATE_TEST_SUITE_P(Table, DrawGameSettingsTwins,
                         testing::Values(TwinRow{false, false, "z", false}, TwinRow{false, true, "z", false},
                                         TwinRow{true, false, "d", false}, TwinRow{true, true, "d", true}));

TEST(DrawGameSettings, ToolingSwitchesClearLocal) {
  DrawGameSettings s = Twins(false, true);
  // Starts with localServer true. Had the flag survived the switch, both flags would be set and
  // UseLocalServer() would be true.
  s.SetDevServer();
  EXPECT_TRUE(s.DevServer());
  EXPECT_FALSE(s.UseLocalServer());
  EXPECT_EQ(s.tcbURL(), "dt");
  // Set again by hand because the call above cleared it. The check below reads the raw field, as
  // UseLocalServer() is false anyway once devServer is off.
  s.localServer = true;
  s.SetReleaseServer();
  EXPECT_FALSE(s.DevServer());
  EXPECT_FALSE(s.localServer);
}

class DrawGameSettingsFile : public testing::Test {
protected:
  void SetUp() override { path_ = dir_.path() / "game_settings.json"; }
  void TearDown() override {
    // The variable and the kept settings are process-wide; leaving either would let this test's
    // file decide what Setting() returns in the next.
    unsetenv("QUIBBO_GAME_SETTINGS");
    ResetShellStatics();
  }
  // The stream is a temporary that closes at the end of the statement, so the text is written out
  // before the caller loads it. Opening it truncates what an earlier Write left.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  test::TempDir dir_; // per test: runs of other checkouts share the system's temporary folder
  std::filesystem::path path_;
};

TEST_F(DrawGameSettingsFile, DeploymentFileFromTheEnvironmentIsLoadedOnFirstUse) {
  Write(R"({"zeltTcbURL":"https://api.example","zeltRoomKey":"0123456789abcdef0123456789abcdef01234567"})");
  setenv("QUIBBO_GAME_SETTINGS", path_.c_str(), 1);
  test::CapturingLogSink log;
  // Drops anything kept earlier, so that the first Setting() below has to read the file named by
  // the variable.
  ResetShellStatics();
  DrawGameSettings* s = DrawGameSettings::Setting();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->DevServer()); // both flags are false unless the asset sets them
  EXPECT_EQ(s->tcbURL(), "https://api.example");
  EXPECT_EQ(DrawGameSettings::Setting(), s); // kept, not loaded again
  // Sixteen digits rather than the whole key, so that a shortened key in the log is found too.
  EXPECT_FALSE(log.Contains("0123456789abcdef")) << "the room key must never be logged";
}

TEST_F(DrawGameSettingsFile, MissingOrInvalidFileGivesNothingAndIsLogged) {
  test::CapturingLogSink log;
  log::SetStderrEnabled(false);
  EXPECT_EQ(DrawGameSettings::Load(path_), nullptr);
  // A wrongly typed value refuses the whole file instead of leaving the field at its default.
  Write(R"({"devServer":"yes"})");
  EXPECT_EQ(DrawGameSettings::Load(path_), nullptr);
  // The 70000-character value takes the text past the loader's size bound.
  Write("{\"BBS\":\"" + std::string(70000, 'x') + "\"}");
  EXPECT_EQ(DrawGameSettings::Load(path_), nullptr);
  log::SetStderrEnabled(true);
  EXPECT_TRUE(log.Contains("cannot be read", LogLevel::Error));
  EXPECT_TRUE(log.Contains("devServer: expected boolean, got string", LogLevel::Error));
  EXPECT_TRUE(log.Contains("over the bound", LogLevel::Error));
}

TEST_F(DrawGameSettingsFile, AMissingAssetIsTriedAndReportedOnce) {
  setenv("QUIBBO_GAME_SETTINGS", path_.c_str(), 1); // not written
  test::CapturingLogSink log;
  log::SetStderrEnabled(false);
  // Three failed calls leave one message, so the failure itself is remembered, not only a loaded
  // object.
  for (int call = 0; call < 3; ++call) EXPECT_EQ(DrawGameSettings::Setting(), nullptr);
  log::SetStderrEnabled(true);
  EXPECT_EQ(log.Count("cannot be read"), 1);
}

TEST(DrawGameSettingsAsset, CommittedAssetHoldsDevelopmentValuesOnly) {
  const char* source = std::getenv("QUIBBO_SOURCE_DIR");
  // Without the variable the root comes from this source file's path: three parent_path() steps go
  // to tests/shell, then tests, then the root.
  const std::filesystem::path root =
      source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const auto s = DrawGameSettings::Load(root / "assets" / "game_settings.json");
  ASSERT_NE(s, nullptr);
  // The development twin, with rooms handed out by the local backend's room functions (whose room server seats
  // only reserved players), not joined on the room server directly.
  EXPECT_TRUE(s->DevServer());
  EXPECT_FALSE(s->UseLocalServer());
  // Reads the release fields themselves, since the getters return the development twin here.
  for (const std::string* release :
       {&s->zeltRoomAPPID, &s->zeltRoomKey, &s->zeltRoomURL, &s->zeltTcbURL, &s->zeltEnvId, &s->zeltSignSalt,
        &s->zeltLoginSalt, &s->zeltWordFilterURL, &s->zeltWordFilterAppId, &s->zeltWordFilterKey, &s->zeltWordCheckURL,
        &s->zeltWordCheckSecret, &s->zeltForumId})
    EXPECT_EQ(*release, "") << "release values are deployment configuration, not committed";
  EXPECT_EQ(s->roomURL(), "127.0.0.1");
  EXPECT_EQ(s->tcbURL(), "http://127.0.0.1:8998");
  EXPECT_TRUE(std::regex_match(s->devRoomKey, std::regex("[0-9a-f]{40}")));
  EXPECT_TRUE(std::regex_match(s->QQGroupKey, std::regex("[0-9A-Za-z]{32}")));
  // The salts and keys have the shapes the backend and the moderation services expect.
  EXPECT_TRUE(std::regex_match(s->signSalt(), std::regex("[a-z]{10}")));
  // rfind from position 0 can match only at index 0, so this is a starts-with test.
  EXPECT_EQ(s->loginSalt().rfind(s->signSalt() + "_", 0), 0u);
  EXPECT_TRUE(std::regex_match(s->loginSalt(), std::regex("[a-z]{10}_[A-Z]{3}")));
  EXPECT_TRUE(std::regex_match(s->wordFilterKey(), std::regex("[0-9A-Za-z]{32}")));
  EXPECT_TRUE(std::regex_match(s->wordCheckSecret(), std::regex("[0-9A-Za-z]{32}")));
  EXPECT_TRUE(s->wordCheckURL().ends_with("/v1.0/zelt_proxy_game/check/text.json"));
}

} // namespace
} // namespace qb
