// The round container: stage dispatch, captions, capture of the canvas and replay into render textures.
#include "game/PaintView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/StrokeRenderer.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/PaintAnswerView.h"
#include "game/PaintCanvas.h"
#include "game/SelectWordView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {

namespace {

// Gives nullptr while the UI system has no painter, so each caller tests the result before
// rendering.
RenderDevice* Device() {
  ui::UiPainter* painter = Engine::Current().System<ui::UiSystem>().painter();
  return painter ? &painter->Device() : nullptr;
}

std::string RoomIdText() {
  std::shared_ptr<RoomRecord> room;
  return NetworkManager::TryGetCurrentRoom(room) ? room->id : std::string("未知房间");
}

std::string FromCaption(const std::string& playerID) {
  // The label reads markup, so the player's name is escaped; otherwise a name containing a size
  // tag would change the caption's layout.
  return "<size=36>来自</size><br>" + ui::EscapeRichText(UserInfo::GetPlayerName(playerID));
}

} // namespace

void PaintView::Awake() {
  screenShotCamera.center = {0, 0};
  screenShotCamera.orthographicSize = kCaptureHalfSize;
  screenShotCamera.backgroundColor = Color::White();
  // Index 0 is what IndexOf answers for an unknown material, so the table is given at least one
  // entry. This comes before the dictionary is built from it.
  if (lineMaterials.lineMaterials.empty()) lineMaterials.lineMaterials.push_back(&Material::Default());
  MakeSureLineDictIsReady();
  // Comes after the camera setup, because the picture is rendered with a copy of that camera.
  MakeFallbackPicture();
}

// The fallback picture: a smiling face drawn by the server's stand-in artist, rendered once.
void PaintView::MakeFallbackPicture() {
  RenderDevice* device = Device();
  // Without a device or a render target the method leaves the fallback sprite untouched and
  // reports nothing.
  if (!device) return;
  TexturePtr texture = device->CreateRenderTarget(256, 256);
  if (!texture) return;
  std::vector<LineRenderer> strokes(4);
  constexpr float kPi = std::numbers::pi_v<float>;
  const auto arc = [&](LineRenderer& line, float cx, float cy, float r, float from, float to, int steps) {
    // Both ends are included, giving steps + 1 points. A full turn therefore finishes on its
    // starting point and the circle closes.
    for (int i = 0; i <= steps; ++i) {
      const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
      line.AddPosition({cx + r * std::cos(a), cy + r * std::sin(a), 0});
    }
  };
  arc(strokes[0], 0, 0, 3.6f, 0, 2 * kPi, 64);
  arc(strokes[1], -1.3f, 1.0f, 0.35f, 0, 2 * kPi, 16);
  arc(strokes[2], 1.3f, 1.0f, 0.35f, 0, 2 * kPi, 16);
  // The mouth is the lower part of a circle: halfway, at -0.5 pi, it passes through (0, -1.8).
  arc(strokes[3], 0, 0.2f, 2.0f, -0.85f * kPi, -0.15f * kPi, 24);
  std::vector<const LineRenderer*> view;
  for (LineRenderer& line : strokes) {
    line.SetWidth(0.3f);
    line.SetColor(Color::FromHex(0x8A8598FF));
    // The pointers refer into strokes, which was created at its final size and must not grow
    // before the render.
    view.push_back(&line);
  }
  // A copy, so the other background and the target do not stay behind on the camera used for
  // replays.
  CaptureCamera camera = screenShotCamera;
  camera.backgroundColor = Color::FromHex(0xFFF7ECFF);
  camera.targetTexture = texture;
  // The texture is handed over only after a successful render, so a half-made picture is never
  // used as the fallback.
  if (camera.Render(*device, view)) fallback2DRenderer.texture = texture;
}

Routine PaintView::FadeIn(float delay, float duration, bool restoreEventSystem) {
  // Requested before the fade starts; FadeOut makes the opposite request, so the two calls belong
  // together.
  if (FloatingBackground* back = background.Get()) back->RequireDisable();
  Routine fade = FadeableView::FadeIn(delay, duration, restoreEventSystem);
  co_await std::move(fade);
}

Routine PaintView::FadeOut(float delay, float duration, bool disableEventSystem) {
  if (FloatingBackground* back = background.Get()) back->RequireEnable();
  // The inner panels are hidden one after another, each awaited, before the container itself
  // fades. Every handle is looked up just before use, since it may give nullptr.
  if (SelectWordView* select = selectWordView.Get()) {
    Routine hide = select->Hide();
    co_await std::move(hide);
  }
  if (PaintAnswerView* answer = answerView.Get()) {
    Routine hide = answer->Hide();
    co_await std::move(hide);
  }
  if (PaintCanvas* canvas = paintCanvas.Get(); canvas && canvas->gameObject().activeSelf()) {
    Routine hide = canvas->FadeOut(0, 0.25f, disableEventSystem);
    co_await std::move(hide);
  }
  Routine fade = FadeableView::FadeOut(delay, duration, disableEventSystem);
  co_await std::move(fade);
}

Routine PaintView::OnMyStateChanged(const GameStateJson& state) {
  // This happens for every record, whatever its stage, before the stage routine is started.
  // Strokes that are still needed must have been captured before this call.
  if (ui::DrawingTools* drawing = manager.Get()) drawing->ClearCanvas();
  if (GameObject* trash = trashDialog.Get()) trash->SetActive(false);
  if (ui::Label* label = dictText.Get()) label->SetText(DictCaption());
  switch (state.Stage) {
  case GameState::Choosing: {
    Routine step = OnStateChangedToChoose(state);
    co_await std::move(step);
    break;
  }
  case GameState::Painting: {
    Routine step = OnStateChangedToPainting(state);
    co_await std::move(step);
    break;
  }
  case GameState::Answering: {
    Routine step = OnStateChangedToAnswer(state);
    co_await std::move(step);
    break;
  }
  default: break;
  }
}

void PaintView::WriteCaptions(const GameStateJson& state) {
  const std::string room = RoomIdText();
  std::string question;
  std::string from;
  switch (state.Stage) {
  case GameState::Choosing:
    question = fmt::format("<size=36>房间编号 [ {} ]<br>选择阶段 [ {}/{} ]</size><br>请选择初始题目", room,
                           state.NowRound, state.TotalRound);
    from = "<size=36>来自</size><br>服务器老哥";
    break;
  case GameState::Painting:
    question = fmt::format("<size=36>房间编号 [ {} ]<br>作画题目 [ {}/{} ]</size><br>{}", room, state.NowRound,
                           state.TotalRound, ui::EscapeRichText(state.Question));
    from = FromCaption(state.PrevPlayerID);
    break;
  case GameState::Answering:
    question = fmt::format("<size=36>房间编号 [ {} ]<br>回答阶段 [ {}/{} ]</size><br>请作出回答", room,
                           state.NowRound, state.TotalRound);
    from = FromCaption(state.PrevPlayerID);
    break;
  // Other stages leave before the labels are touched, so the previous captions stay. The room text
  // and both strings are built first and written together at the end.
  default: return;
  }
  if (ui::Label* label = paintQuestionText.Get()) label->SetText(question);
  if (ui::Label* label = fromText.Get()) label->SetText(from);
}

std::string PaintView::RoomDictNames(bool& hasRoom) {
  std::shared_ptr<RoomRecord> room;
  hasRoom = NetworkManager::TryGetCurrentRoom(room);
  // The result is empty both without a room and with unreadable settings; hasRoom is what lets
  // DictCaption tell the two apart. Only the second case is logged.
  if (!hasRoom) return {};
  if (room->customProperties.empty()) {
    log::Error("The room's settings hold no dictionary name");
    return {};
  }
  std::string names = DrawGameRoomCustomProperties::FromText(room->customProperties).dictName;
  if (names.empty()) {
    log::Error("The room's settings hold no dictionary name");
    return {};
  }
  // Done on the raw text, before escaping, so that it cannot alter characters the escaping puts
  // in.
  std::replace(names.begin(), names.end(), '#', ' ');
  return ui::EscapeRichText(names);
}

std::string PaintView::DictCaption() {
  bool hasRoom = false;
  const std::string names = RoomDictNames(hasRoom);
  // Tested before the names, which are empty in this case too and would select the wrong message.
  if (!hasRoom) return "<size=32>游戏词库</size><br>无法获取词库信息";
  if (names.empty()) return "<size=32>游戏词库</size><br>词库信息获取异常";
  return "<size=32>游戏词库</size><br>" + names;
}

// The state is taken by value, so the copy lives in the coroutine and stays valid across the waits
// below, even if the caller's record is gone by then. The other two stage routines do the same.
Routine PaintView::OnStateChangedToChoose(GameStateJson state) {
  WriteCaptions(state);
  if (PaintAnswerView* answer = answerView.Get()) {
    Routine hide = answer->Hide();
    co_await std::move(hide);
  }
  if (PaintCanvas* canvas = paintCanvas.Get(); canvas && canvas->gameObject().activeSelf()) {
    Routine hide = canvas->FadeOut(0, 0.1f, false);
    co_await std::move(hide);
  }
  if (SelectWordView* select = selectWordView.Get()) {
    Routine show = select->Show(state.Selection, state.StartUTC(), state.TotalTickTime);
    co_await std::move(show);
  }
}

Routine PaintView::OnStateChangedToPainting(GameStateJson state) {
  WriteCaptions(state);
  if (SelectWordView* select = selectWordView.Get()) {
    Routine hide = select->Hide();
    co_await std::move(hide);
  }
  if (PaintAnswerView* answer = answerView.Get()) {
    Routine hide = answer->Hide();
    co_await std::move(hide);
  }
  // Looked up only after both hides have finished, so no pointer to the panel is carried across
  // those waits.
  PaintCanvas* canvas = paintCanvas.Get();
  if (!canvas) co_return;
  // Runs for every Painting record, also when the panel is already open, so a repeated record
  // still updates the question and the timing.
  canvas->SetTime(state.Question, state.StartUTC(), state.TotalTickTime, state.NowRound);
  // A further record of the same stage keeps the open panel where it is.
  if (!canvas->gameObject().activeSelf() || canvas->isFadingOut) {
    // Also reached when the panel is active but fading out; without that case the fade could run
    // to its end and leave the stage without its drawing panel.
    Routine show = canvas->FadeIn(0, 0.1f, true);
    co_await std::move(show);
  }
}

Routine PaintView::OnStateChangedToAnswer(GameStateJson state) {
  bool hasRoom = false;
  std::string dictionary = RoomDictNames(hasRoom);
  // Unlike DictCaption, this makes no difference between having no room and having unreadable
  // settings.
  if (dictionary.empty()) dictionary = "未知词库";
  WriteCaptions(state);
  if (SelectWordView* select = selectWordView.Get()) {
    Routine hide = select->Hide();
    co_await std::move(hide);
  }
  if (PaintCanvas* canvas = paintCanvas.Get(); canvas && canvas->gameObject().activeSelf()) {
    Routine hide = canvas->FadeOut(0, 0.1f, false);
    co_await std::move(hide);
  }
  std::vector<std::string> drawing;
  // Only the last entry's chunk texts are shown. Without any entry the answer view receives an
  // empty list.
  if (!state.Paints.empty()) drawing = state.Paints.back().second;
  if (PaintAnswerView* answer = answerView.Get()) {
    Routine show = answer->Show(state.NowRound, state.PrevPlayerID, dictionary, std::move(drawing), state.StartUTC(),
                                state.TotalTickTime, state.ConfirmState);
    co_await std::move(show);
  }
}

void PaintView::CollectStrokes(std::vector<const LineRenderer*>& lines) const {
  lines.clear();
  GameObject* top = root.Get();
  if (!top || top->childCount() == 0) return;
  std::vector<ui::StrokeRenderer*> strokes;
  // The collected pointers lead into the stroke components themselves, so they are good only until
  // the canvas is changed or cleared. Both callers use them at once, without waiting in between.
  top->GetChild(0).GetComponentsInChildren(strokes);
  for (const ui::StrokeRenderer* stroke : strokes)
    if (stroke->isActiveAndEnabled()) lines.push_back(&stroke->line);
}

// A false result does not promise any chunks: a drawing made only of one-point strokes is not
// empty here, yet CutIntoChunks produces nothing for it.
bool PaintView::IsPaintGraphEmpty() const {
  std::vector<const LineRenderer*> lines;
  CollectStrokes(lines);
  return lines.empty();
}

void PaintView::CurrentPaintToData(std::vector<PaintData>& buffer) {
  std::vector<const LineRenderer*> lines;
  CollectStrokes(lines);
  // The chunks store material indices read from the dictionary, so it is rebuilt first in case the
  // material list has changed.
  MakeSureLineDictIsReady();
  CutIntoChunks(lineMaterials, lines, buffer);
}

// The chunks are taken by reference while the routine waits over several frames, so the caller
// must keep the vector alive and unchanged until it ends. The lease also refers to this view's
// pool, so the view must outlast the routine.
Routine PaintView::RestoreDataIntoRTAsync(const std::vector<PaintData>& dataSource, TexturePtr targetRT, bool sync) {
  MakeSureLineDictIsReady();
  // The lines go back to the pool however the routine ends (a replay stopped half-way included).
  struct Lease {
    LineRendererPool& pool;
    std::vector<LineRenderer*> lines;
    ~Lease() {
      for (LineRenderer* line : lines) pool.Release(line);
    }
  } lease{poolPenLine, {}};
  std::vector<LineRenderer*>& used = lease.lines;
  // Holds the lines of the present chunk only, because SetLine wants exactly one renderer per
  // stroke; the lease's list gathers those of all chunks for the final render.
  std::vector<LineRenderer*> current;
  for (const PaintData& chunk : dataSource) {
    const int lineCount = chunk.GetRequiredLineCount();
    // Spreads a chunk over about 20 frames: 100 lines are fetched 5 a frame, while anything below
    // 40 goes one a frame.
    const int stepCount = std::max(1, lineCount / 20);
    int counter = stepCount;
    for (int i = 0; i < lineCount; ++i) {
      LineRenderer* line = poolPenLine.Get();
      // Recorded in the lease before the wait below, so a routine stopped at that wait still gives
      // this line back.
      used.push_back(line);
      current.push_back(line);
      if (--counter == 0 && !sync) {
        co_await WaitForNextFrame();
        counter = stepCount;
      }
    }
    // The result is not acted on: SetLine has logged the failure, and the strokes set before the
    // bad one are still rendered.
    chunk.SetLine(lineMaterials, current);
    current.clear();
  }
  if (!sync) co_await WaitForNextFrame();
  if (RenderDevice* device = Device()) {
    // The camera is shared, so its previous target is kept and put back after the render and the
    // frame that follows.
    TexturePtr remembered = screenShotCamera.targetTexture;
    screenShotCamera.targetTexture = targetRT;
    screenShotCamera.Render(*device, std::vector<const LineRenderer*>(used.begin(), used.end()));
    // This wait remains even with sync set, so a synchronous replay also ends no earlier than the
    // frame after its render.
    co_await WaitForNextFrame();
    screenShotCamera.targetTexture = remembered;
  } else {
    log::Warning("No render device: the drawing is not replayed");
  }
  if (!sync) co_await WaitForNextFrame();
}

// Sprite and target are both taken by value, so they stay valid across the waits without any care
// from the caller.
Routine PaintView::RestoreDataIntoRTAsync(Sprite sprite, TexturePtr targetRT) {
  co_await WaitForNextFrame();
  if (RenderDevice* device = Device()) {
    TexturePtr remembered = screenShotCamera.targetTexture;
    screenShotCamera.targetTexture = targetRT;
    // The line list is empty; the sprite alone supplies the picture, through the same camera and
    // framing as a replayed drawing.
    screenShotCamera.Render(*device, {}, &sprite);
    co_await WaitForNextFrame();
    screenShotCamera.targetTexture = remembered;
  } else {
    log::Warning("No render device: the fallback picture is not drawn");
  }
}

} // namespace qb
