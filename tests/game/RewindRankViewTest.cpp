// The Final stage's ranking: places shared by equal cups under their headers, negative cups with the bad icon,
// player names escaped, the way back to the room; and its headless screenshot (rank_view.png, in docs/img).
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/routine/Routine.h"
#include "game/GameStateJson.h"
#include "game/RewindRankView.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

// Gives hand-made Final records to the ranking view, checks the places, headers, rows and icons
// that come out, then saves a picture. Final builds a record, Show copies it into the fixture,
// runs the view's fade-in routine and renders a frame, and the tests read the view's members
// afterwards. Rank is also called directly, so the computed places are checked apart from what is
// shown for them. SetUp has to build and activate the view first.
GameStateJson Final(std::initializer_list<std::pair<const char*, int>> scores) {
  GameStateJson state;
  state.Version = 11;
  state.Stage = GameState::Final;
  for (const auto& [id, cups] : scores) state.Scores.emplace_back(id, cups);
  return state;
}

class RewindRankViewTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    view = &RewindRankView::Build(*canvas, *events);
    view->gameObject().SetActive(true);
  }
  void Show(const GameStateJson& state) {
    // Some tests pass a temporary, and a routine may read its record on a later frame, so the
    // fixture keeps a copy.
    held = state;
    view->StartRoutine(view->OnAboutToFadeInt(held));
    Shot();
  }
  std::vector<bool> Headers() {
    return {view->number1->activeSelf(), view->number2->activeSelf(), view->number3->activeSelf(),
            view->number4->activeSelf()};
  }

  RewindRankView* view = nullptr;
  GameStateJson held;
};

TEST_F(RewindRankViewTest, EqualCupsSharePlacesAndEveryPlaceFromTheFourthSharesTheLastHeader) {
  // The first case sorts to 5, 5, 3, 0, -2: the two fives share place 1, and the rest take 2, 3
  // and 4.
  struct Case {
    GameStateJson state;
    std::vector<int> tiers;
    std::vector<bool> headers;
  } cases[] = {
      {Final({{"a", 5}, {"b", 3}, {"c", 5}, {"d", -2}, {"e", 0}}), {1, 1, 2, 3, 4}, {true, true, true, true}},
      {Final({{"a", 4}, {"b", 4}}), {1, 1}, {true, false, false, false}},
      {Final({}), {}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<int> tiers;
    for (const auto& [score, tier] : RewindRankView::Rank(c.state)) tiers.push_back(tier);
    EXPECT_EQ(tiers, c.tiers);
    Show(c.state);
    EXPECT_EQ(Headers(), c.headers);
    for (std::size_t i = 0; i < view->rankNodes.size(); ++i)
      EXPECT_EQ(view->rankNodes[i]->gameObject().activeSelf(), i < c.tiers.size()) << i;
  }
  // The -2 row, last: the bad icon and "x2".
  Show(cases[0].state);
  // Cups sort downwards, so -2 lands at index 4 of the five rows; the icon carries its sign and
  // the text its magnitude.
  RewardRankNode& last = *view->rankNodes[4].Get();
  EXPECT_TRUE(last.bad->activeSelf());
  EXPECT_FALSE(last.good->activeSelf());
  EXPECT_EQ(last.cupText->text(), "x2");
  EXPECT_TRUE(view->rankNodes[0]->good->activeSelf());
}

TEST_F(RewindRankViewTest, NamesAreShownEscapedAndUnknownPlayersAsUnknown) {
  RewardRankNode& row = *view->rankNodes[0].Get();
  row.SyncPlayerInfo("<color=red>x</color>", "", 1, false);
  EXPECT_EQ(row.nameText->text().find("<color"), std::string::npos) << row.nameText->text();
  row.SyncPlayerInfo("", "", 1, false);
  EXPECT_EQ(row.nameText->text(), "未知玩家");
}

TEST_F(RewindRankViewTest, Screenshot) {
  Show(Final({{"p1", 5}, {"p2", 3}, {"p3", 5}, {"p4", 2}, {"p5", 0}, {"p6", -1}}));
  view->OnBackClicked(); // without a room: the waiting overlay only
  for (int i = 0; i < 30; ++i) Shot();
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(Shot(), "rank_view.png"));
}

} // namespace
} // namespace qb
