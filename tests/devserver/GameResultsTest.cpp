// A finished game's places and votes land in the stored players, all in one transaction; unknown players are
// skipped with a log line.
#include "devserver/cloud/GameResults.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using devserver::GameResultRow;
using devserver::PlayerStore;

TEST(GameResultsTest, PlacesAndVotesAddUpOverGamesAndSurviveReopening) {
  test::TempDir dir;
  const std::string db = (dir.path() / "players.db").string();
  test::CapturingLogSink log;
  {
    PlayerStore store(db);
    store.LoadOrCreate("p1");
    store.LoadOrCreate("p2");
    const std::vector<GameResultRow> game{{"p1", 1, 5, 1}, {"p2", 4, 0, 3}, {"ghost", 1, 9, 9}};
    devserver::AddGameResults(store, game);
    devserver::AddGameResults(store, {{"p1", 2, 2, 0}, {"p2", 3, 1, 0}});
    EXPECT_TRUE(log.Contains("unknown player \"ghost\""));
  }
  PlayerStore store(db);
  EXPECT_EQ(store.Find("p1")->achievementJson, R"({"Fst":1,"Snd":1,"Trd":0})");
  EXPECT_EQ(store.Find("p1")->feedBackJson, R"({"Negative":1,"Positive":7})");
  EXPECT_EQ(store.Find("p2")->achievementJson, R"({"Fst":0,"Snd":0,"Trd":1})");
  EXPECT_EQ(store.Find("p2")->feedBackJson, R"({"Negative":3,"Positive":1})");
  EXPECT_FALSE(store.Find("ghost"));
}

} // namespace
} // namespace qb
