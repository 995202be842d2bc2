// Headless screenshots of the three round views as players see them (written to round_*.png; the pictures in
// docs/img come from here): the word choice with its candidates, the drawing panel with strokes drawn through the
// drawing tools, and the guessing panel with the previous player's drawing replayed from its chunks, which must
// equal the drawer's own capture pixel for pixel.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/routine/Routine.h"
#include "game/ColorManager.h"
#include "game/PaintView.h"
#include "room/NetworkManager.h"
#include "shell/DialogMasks.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <cmath>

namespace qb {
namespace {

constexpr std::int64_t kStartMs = 1'800'000'000'000;

class RoundViewsScreenshot : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    DialogMasks& mask = DialogMasks::Build(*canvas);
    view = &PaintView::Build(*canvas, *events);
    view->UseMask(mask);
    view->gameObject().SetActive(true);
  }

  GameStateJson Stage(GameState stage, double elapsed, float length) {
    GameStateJson state;
    state.Version = 11;
    state.Stage = stage;
    state.StartServerUTC = kStartMs;
    state.CurrentServerUTC = kStartMs + static_cast<std::int64_t>(elapsed * 1000);
    state.TotalTickTime = length;
    state.NowRound = 3;
    state.TotalRound = 8;
    state.PrevPlayerID = "p2";
    return state;
  }
  // Hands the record to the view and lets its fades finish.
  qb::Image Show(const GameStateJson& state) {
    held = state;
    NetworkManager::SyncServerTime(held.CurrentServerTime());
    view->StartRoutine(view->OnMyStateChanged(held));
    for (int i = 0; i < 90; ++i) Shot();
    return Shot();
  }
  void Save(const qb::Image& shot, const char* name) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(shot, name));
  }
  // A stroke through the drawing tools, in canvas units.
  void Stroke(std::initializer_list<Vector2> points) {
    ui::DrawingTools& tools = *view->manager.Get();
    ui::PointerEventData event;
    bool first = true;
    for (Vector2 p : points) {
      event.position = p;
      if (first) tools.OnPointerDown(event); else tools.OnDrag(event);
      first = false;
    }
    tools.OnPointerUp(event);
  }
  void DrawHouse() {
    ColorManager::Instance().SetColor(Color::FromHex(0x2E2A3AFF));
    Stroke({{300, 1000}, {300, 700}, {540, 480}, {780, 700}, {780, 1000}, {300, 1000}});
    ColorManager::Instance().SetColor(Color::FromHex(0xFF7A59FF));
    Stroke({{470, 1000}, {470, 850}, {610, 850}, {610, 1000}});
    ColorManager::Instance().SetColor(Color::FromHex(0x4C9AFFFF));
    std::vector<Vector2> sun;
    for (int i = 0; i <= 24; ++i)
      sun.push_back({820 + 70 * std::cos(i * 0.2618f), 460 + 70 * std::sin(i * 0.2618f)});
    ui::DrawingTools& tools = *view->manager.Get();
    ui::PointerEventData event;
    event.position = sun[0];
    tools.OnPointerDown(event);
    for (Vector2 p : sun) {
      event.position = p;
      tools.OnDrag(event);
    }
    tools.OnPointerUp(event);
  }

  PaintView* view = nullptr;
  GameStateJson held;
};

int Coloured(const qb::Image& image, int x0, int y0, int x1, int y1, Rgba8 colour, int tolerance = 24) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgba8 p = image.GetPixel(x, y);
      if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
          std::abs(p.b - colour.b) <= tolerance)
        ++count;
    }
  return count;
}

TEST_F(RoundViewsScreenshot, TheWordChoiceShowsItsCandidatesAndCountdown) {
  GameStateJson state = Stage(GameState::Choosing, 4, 20);
  state.Selection = {"长颈鹿", "火车", "月亮"};
  const qb::Image shot = Show(state);
  Save(shot, "round_select_word.png");
  // The three candidate buttons (coral, blue, yellow) in the middle of the card; their captions draw ink.
  EXPECT_GT(Coloured(shot, 120, 440, 420, 480, Rgba8{0xFF, 0x7A, 0x59, 255}), 1200);
  EXPECT_GT(Coloured(shot, 120, 525, 420, 565, Rgba8{0x4C, 0x9A, 0xFF, 255}), 1200);
  EXPECT_GT(Coloured(shot, 120, 610, 420, 650, Rgba8{0xFF, 0xC9, 0x4A, 255}), 1200);
  EXPECT_EQ(view->selectWordView->timerText->text(), "14") << "20 s begun 4 s before, 1.5 s of frames ago";
}

TEST_F(RoundViewsScreenshot, TheDrawingPanelShowsTheStrokesAndTheRing) {
  GameStateJson state = Stage(GameState::Painting, 20, 60);
  state.Question = "小房子";
  Show(state);
  DrawHouse();
  const qb::Image shot = Shot();
  Save(shot, "round_paint.png");
  // The strokes on the board (output pixels are half canvas units): the orange door, the blue sun.
  EXPECT_GT(Coloured(shot, 230, 420, 310, 500, Rgba8{0xFF, 0x7A, 0x59, 255}, 40), 40);
  EXPECT_GT(Coloured(shot, 370, 190, 450, 270, Rgba8{0x4C, 0x9A, 0xFF, 255}, 40), 40);
}

TEST_F(RoundViewsScreenshot, TheGuessingPanelReplaysTheDrawingAsTheDrawerCapturedIt) {
  // The drawer's side: strokes on the canvas, captured into chunks and rendered by the capture camera.
  Show(Stage(GameState::Painting, 20, 60));
  DrawHouse();
  std::vector<PaintData> chunks;
  view->CurrentPaintToData(chunks);
  ASSERT_FALSE(chunks.empty());
  std::vector<std::string> texts;
  for (const PaintData& chunk : chunks) texts.push_back(chunk.ToJson());
  std::vector<const LineRenderer*> quantised;
  std::vector<LineRenderer> lines;
  for (const PaintData& chunk : chunks) {
    std::vector<LineRenderer> part(static_cast<std::size_t>(chunk.GetRequiredLineCount()));
    std::vector<LineRenderer*> targets;
    for (LineRenderer& line : part) targets.push_back(&line);
    ASSERT_TRUE(chunk.SetLine(view->lineMaterials, targets));
    for (LineRenderer& line : part) lines.push_back(line);
  }
  for (const LineRenderer& line : lines) quantised.push_back(&line);
  CaptureCamera drawer = view->screenShotCamera;
  drawer.targetTexture = platform->Device().CreateRenderTarget(PaintAnswerView::kPictureSize, PaintAnswerView::kPictureSize);
  ASSERT_TRUE(drawer.Render(platform->Device(), quantised));
  const qb::Image captured = platform->Device().ReadPixels(drawer.targetTexture.get());

  // The guesser's side.
  GameStateJson state = Stage(GameState::Answering, 2, 40);
  state.ConfirmState = eConfirmState::ValueOnLine;
  state.Paints = {{"p2", texts}};
  const qb::Image shot = Show(state);
  Save(shot, "round_answer.png");
  PaintAnswerView& answer = *view->answerView.Get();
  ASSERT_TRUE(answer.gameObject().activeSelf());
  const qb::Image replayed = platform->Device().ReadPixels(answer.rt.get());
  ASSERT_EQ(replayed.Width(), captured.Width());
  int differing = 0;
  for (int y = 0; y < replayed.Height(); ++y)
    for (int x = 0; x < replayed.Width(); ++x)
      if (!(replayed.GetPixel(x, y) == captured.GetPixel(x, y))) ++differing;
  EXPECT_EQ(differing, 0) << "the replay equals the drawer's capture";
  EXPECT_GT(Coloured(shot, 90, 200, 450, 560, Rgba8{0xFF, 0x7A, 0x59, 255}, 40), 20) << "the door is on screen";
}

} // namespace
} // namespace qb
