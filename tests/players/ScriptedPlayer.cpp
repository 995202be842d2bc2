// The scripted player's moves, frame by frame.
#include "tests/players/ScriptedPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/DrawingTools.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/ChatView.h"
#include "game/ColorManager.h"
#include "game/GameStateController.h"
#include "game/PaintAnswerView.h"
#include "game/PaintCanvas.h"
#include "game/PaintData.h"
#include "game/PaintView.h"
#include "game/RewindRankView.h"
#include "game/SelectWordView.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/EmptyInputHandler.h"
#include "lobby/ReadyListView.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/cloud/HttpCloudClient.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace qb::test {
namespace {

// Null until the controller and its transition manager exist, or when the slot holds another kind
// of view. Play() tests the result before calling Draw() or Guess(), which then dereference it
// unchecked.
PaintView* ThePaintView() {
  GameStateController* controller = GameStateController::instance;
  if (!controller || !controller->transitionManager) return nullptr;
  return dynamic_cast<PaintView*>(controller->transitionManager->paintView.Get());
}

RewindRankView* TheRankView() {
  GameStateController* controller = GameStateController::instance;
  if (!controller || !controller->transitionManager) return nullptr;
  return dynamic_cast<RewindRankView*>(controller->transitionManager->rewindRankView.Get());
}

// Null counts as not shown, so callers may pass a view's .Get() straight in and dereference it
// after the && that follows. A view still fading is not shown either, which puts the move off to a
// later frame.
bool Shown(const FadeableView* view) {
  return view && view->gameObject().activeInHierarchy() && !view->isFadingIn && !view->isFadingOut;
}

} // namespace

// Depends on the seed alone, so the same strokes can be computed again. Seed 7 gives 4 + 7 % 3 = 5
// strokes of 81 points, each a sine wave running from x = -4 to 4.
std::vector<std::vector<Vector2>> ScriptedPlayer::StrokesFor(int seed) {
  std::vector<std::vector<Vector2>> strokes;
  for (int s = 0; s < 4 + seed % 3; ++s) {
    std::vector<Vector2> points;
    for (int i = 0; i <= 80; ++i) {
      const float t = static_cast<float>(i) / 80.0f;
      const float x = -4.0f + 8.0f * t;
      // Stroke s has s + 1 waves, a larger swing and a lower centre than the one before it: stroke
      // 0 swings 1.05 around 2.0, stroke 3 swings 3.15 around -2.5.
      const float y = 3.5f * std::sin(6.2831853f * t * (1 + s) + static_cast<float>(seed)) * (0.3f + 0.2f * s) +
                      2.0f - 1.5f * static_cast<float>(s);
      // The later strokes would leave the drawing area, which spans 5 units either way on its
      // shorter side: stroke 3 could reach -5.65 and is held at -4.5.
      points.push_back({x, std::clamp(y, -4.5f, 4.5f)});
    }
    strokes.push_back(std::move(points));
  }
  return strokes;
}

// The drawer's "drew" line and the guesser's "guessed" line both go through this, so equal strokes
// give equal text. A chunk that does not parse leaves a marker and the rest is still written.
std::string ScriptedPlayer::StrokesText(const std::vector<std::string>& chunks) {
  std::string out;
  for (const std::string& text : chunks) {
    PaintData chunk;
    if (!chunk.FromJson(text)) {
      out += "<bad chunk>;";
      continue;
    }
    for (const LineData& line : chunk.lineData) {
      out += std::to_string(line.lineType) + "," + std::to_string(line.width) + "," + std::to_string(line.colorR) +
             "," + std::to_string(line.colorG) + "," + std::to_string(line.colorB) + ":";
      // A line whose count runs past the stored positions is cut short: start 5 and count 10 with
      // 8 positions writes points 5, 6 and 7.
      for (int i = 0; i < line.count && line.startIndex + i < static_cast<int>(chunk.positions.size()); ++i) {
        const CompressedCoordinate& c = chunk.positions[static_cast<std::size_t>(line.startIndex + i)];
        out += std::to_string(c.x) + "," + std::to_string(c.y) + " ";
      }
      out += ";";
    }
  }
  return out;
}

// The file gets the whole line. With no space in it, as in "done", find() gives npos and substr()
// keeps the whole text for standard output.
void ScriptedPlayer::Report(const std::string& line) {
  report_ << line << '\n';
  report_.flush();
  // The first word on standard output too, so that a test can wait for a step.
  std::printf("%s\n", line.substr(0, line.find(' ')).c_str());
  // Standard output is usually buffered when piped, so without the flush a waiting test could miss
  // the step.
  std::fflush(stdout);
  // Cut to 120 characters because the "drew" and "guessed" lines carry every point of a drawing.
  log::Info("scripted player {}: {}", options.zeltId, line.substr(0, 120));
}

// Failed is an end phase: Update() has no case for it, so no further move is made. Returning void
// lets callers write "return Fail(...)".
void ScriptedPlayer::Fail(const std::string& why) {
  Report("failed " + why);
  phase_ = Phase::Failed;
}

// The report is opened first because every failure below writes to it. The ticket request blocks
// this call; the sign-in itself runs as a routine whose two flags Update() polls.
void ScriptedPlayer::Start() {
  std::filesystem::create_directories(options.out);
  report_.open(options.out / "report.txt", std::ios::trunc);
  // The ticket comes from the backend's development hook, then the client signs in with it as the game does.
  httplib::Client http("127.0.0.1", options.httpPort);
  http.set_connection_timeout(5);
  http.set_read_timeout(10);
  const nlohmann::json ask = {{"zeltId", options.zeltId}};
  auto reply = http.Post("/dev/v1/ticket", ask.dump(), "application/json");
  if (!reply || reply->status != 200) return Fail("no ticket from the development hook");
  // With exceptions turned off, a malformed body parses to a discarded value, which the
  // is_object() test below rejects.
  const nlohmann::json issued = nlohmann::json::parse(reply->body, nullptr, false);
  if (!issued.is_object() || !issued.contains("LoginTicket") || !issued.contains("AToken"))
    return Fail("a malformed ticket");
  TcbUtil::Init(std::make_unique<cloud::HttpCloudClient>("http://127.0.0.1:" + std::to_string(options.httpPort)),
                "quibbo-dev");
  // A coroutine keeps its parameters in its own frame but not a lambda's captures, and this lambda
  // is a temporary. So the strings are passed by value, and the component by reference, which must
  // outlive the routine.
  StartRoutine([](ScriptedPlayer& self, std::string ticket, std::string token) -> Routine {
    bool ok = false;
    // A std::exception leaves ok false, so the sign-in still ends with one of the flags set and
    // Update() does not wait on it forever.
    try {
      ok = co_await TcbUtil::LoginWithTicket(std::move(ticket), std::move(token));
    } catch (const std::exception& e) {
      log::Error("scripted player: sign-in failed: {}", e.what());
    }
    (ok ? self.signedIn_ : self.signInFailed_) = true;
  }(*this, issued["LoginTicket"].get<std::string>(), issued["AToken"].get<std::string>()));
}

// Signing in leads to the workshop or to joining, and joining leads to chatting, stepping or
// playing. When several options are set, makeDict wins, then chatUntil, then steps. Done, Failed
// and Dropped fall to the default and do nothing.
void ScriptedPlayer::Update() {
  switch (phase_) {
  case Phase::SigningIn:
    if (signInFailed_) return Fail("the cloud refused the ticket");
    if (!signedIn_) return;
    UserInfo::userCustomName = options.name;
    UserInfo::zeltID = TcbData::myPlayerData.ZeltId;
    if (!options.makeDict.empty()) {
      phase_ = Phase::Workshop;
      return;
    }
    // A true result is the failure here.
    if (NetClient::Instance->Connect2RoomServer("127.0.0.1", options.roomPort)) return Fail("no room server");
    phase_ = Phase::Joining;
    return;
  case Phase::Joining: {
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room)) return;
    // Ready once the room's first record has come (the answer to the client's "GCS") and the waiting room is
    // shown, through its ready button.
    if (GameStateController::instance->GetCurrentState(room->id).Version == 0) return;
    if (!options.chatUntil.empty()) {
      // It sits in the waiting room for as long as the chat takes: the idle watchdog must not take it out.
      if (GameObject* flow = Engine::Current().ActiveScene().FindRoot("GameFlow"))
        if (EmptyInputHandler* idle = flow->GetComponent<EmptyInputHandler>()) idle->considerAsEmptyTime = 3600;
      Report("joined " + room->id);
      phase_ = Phase::Chatting;
      return;
    }
    if (!options.steps.empty()) {
      Report("joined " + room->id);
      phase_ = Phase::Stepping;
      return;
    }
    auto* readyList = dynamic_cast<ReadyListView*>(GameStateController::instance->transitionManager->readyList.Get());
    if (!readyList || !readyList->gameObject().activeInHierarchy() || readyList->isFadingIn) return;
    // The pick is polled each frame and must succeed before the ready button is pressed, so the
    // game cannot be readied by this player with the dictionary still unchosen.
    if (!options.pickDict.empty() && !picked_) {
      const std::optional<std::string> outcome =
          dictionary_.Pick(gameObject().scene(), options.pickDict, Engine::Current().RealtimeSinceStartup());
      if (!outcome) return;
      if (!outcome->empty()) return Fail("picking " + options.pickDict + ": " + *outcome);
      Report("picked " + options.pickDict);
      picked_ = true;
    }
    readyList->OnReadyButtonClicked();
    Report("joined " + room->id);
    phase_ = Phase::Playing;
    return;
  }
  case Phase::Workshop: {
    const std::optional<std::string> outcome =
        dictionary_.MakeAndUpload(gameObject().scene(), options.makeDict, Engine::Current().RealtimeSinceStartup());
    if (!outcome) return;
    if (!outcome->empty()) return Fail("making " + options.makeDict + ": " + *outcome);
    Report("uploaded " + options.makeDict);
    Report("done");
    phase_ = Phase::Done;
    return;
  }
  case Phase::Playing: return Play();
  case Phase::Chatting: return Chat();
  case Phase::Stepping: return Step();
  default: return;
  }
}

// StartServerUTC identifies a stage: lastStart_ makes each one reported once, and acted_ makes the
// player move in it once, however many frames it lasts.
void ScriptedPlayer::Play() {
  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room)) return Fail("left the room");
  const GameStateJson state = GameStateController::instance->GetCurrentState(room->id);
  if (state.StartServerUTC != lastStart_ && state.Version != 0) {
    lastStart_ = state.StartServerUTC;
    Report("stage " + std::to_string(static_cast<int>(state.Stage)) + " " + std::to_string(state.NowRound));
    // From here the player makes no more moves, but nothing in this branch leaves the room.
    if (static_cast<int>(state.Stage) == options.dropAtStage) {
      Report("dropped");
      phase_ = Phase::Dropped;
      return;
    }
    // Prepare is the stage before the game as well as after it. Without played_ the first Prepare
    // would already count as the end.
    if (state.Stage >= GameState::Choosing) played_ = true;
    if (played_ && state.Stage == GameState::Prepare) {
      Report("done");
      phase_ = Phase::Done;
      return;
    }
  }
  if (state.Stage == GameState::Final && !acted_.count(state.StartServerUTC)) {
    RewindRankView* rank = TheRankView();
    // Not yet marked as acted, so the next frame tries again.
    if (!Shown(rank)) return;
    acted_.insert(state.StartServerUTC);
    Report("back to the room");
    return rank->OnBackClicked();
  }
  PaintView* view = ThePaintView();
  if (!view || acted_.count(state.StartServerUTC)) return;
  if (state.Stage == GameState::Choosing && Shown(view->selectWordView.Get()) && !view->selectWordView->haveChosen) {
    acted_.insert(state.StartServerUTC);
    // An index beyond the offer falls back to the last word: wordIndex 5 with three words chooses
    // 2.
    const int index = std::min<int>(options.wordIndex, static_cast<int>(state.Selection.size()) - 1);
    Report("chose " + std::to_string(index) + " " + state.Selection.at(static_cast<std::size_t>(index)));
    view->selectWordView->OnChooseClicked(index);
  } else if (state.Stage == GameState::Painting && Shown(view->paintCanvas.Get()) && !view->paintCanvas->confirmed &&
             view->paintCanvas->currentRound == state.NowRound) {
    // The round test above keeps the player from drawing on a canvas still set up for an earlier
    // round.
    acted_.insert(state.StartServerUTC);
    Draw(state.NowRound);
  } else if (state.Stage == GameState::Answering && Shown(view->answerView.Get()) && !view->answerView->confirmed &&
             view->answerView->currentRound == state.NowRound) {
    acted_.insert(state.StartServerUTC);
    // The latest entry is the drawing to guess, as a name and its chunks. The conditional makes a
    // temporary, which the const reference keeps alive to the end of the block.
    const auto& last = state.Paints.empty() ? std::pair<std::string, std::vector<std::string>>() : state.Paints.back();
    Guess(state.NowRound, last.first, last.second);
  }
}

// Each frame reports the lines that are new since the last one, then types at most one of its own.
void ScriptedPlayer::Chat() {
  GameStateController* controller = GameStateController::instance;
  ChatView* chat = controller ? controller->chatView : nullptr;
  if (!chat) return Fail("no chat");
  // The chat's lines in order (a test chats fewer lines than the chat holds, so none is recycled).
  std::vector<std::string> shown;
  for (ui::Label* line : chat->Lines())
    if (line->gameObject().activeSelf()) shown.push_back(line->text());
  bool finished = false;
  for (std::size_t i = shownChat_; i < shown.size(); ++i) {
    Report("chat " + shown[i]);
    mayType_ = mayType_ || options.chatAfter.empty() || shown[i].find(options.chatAfter) != std::string::npos;
    finished = finished || shown[i].find(options.chatUntil) != std::string::npos;
  }
  // Needed as well as the test in the loop, which does not run while there are no new lines: a
  // player with nothing to wait for may open the chat.
  mayType_ = mayType_ || options.chatAfter.empty();
  // Never goes down, so a frame showing fewer lines does not cause old ones to be reported again.
  shownChat_ = std::max(shownChat_, shown.size());
  if (finished) {
    Report("done");
    phase_ = Phase::Done;
    return;
  }
  // Typed only while the chat is on screen, as a player's finger needs it.
  if (mayType_ && typed_ < options.chat.size() && !chat->isSending && Shown(chat)) {
    // The index moves on with the typing, so each line is sent once; the isSending test holds the
    // next one back until this send is over.
    chat->inputField->SetText(options.chat[typed_++]);
    chat->OnSendButtonClicked();
  }
}

void ScriptedPlayer::Draw(int round) {
  PaintView& view = *ThePaintView();
  ui::DrawingTools& tools = *view.manager.Get();
  ui::RectTransform* frame = nullptr;
  // Climbs from the stroke root to the nearest ancestor with a rect, the root itself included.
  for (GameObject* object = tools.strokeRoot.Get(); object && !frame; object = object->parent())
    frame = object->GetComponent<ui::RectTransform>();
  if (!frame) return Fail("the drawing area has no rect");
  // Drawing units to canvas points: the inverse of the drawing tools' own mapping.
  const RectF rect = frame->ScreenRect();
  // Ten drawing units span the shorter side, with y flipped. In an 800 by 600 rect at the origin
  // the scale is 60, and (-4, 2) lands on (160, 180).
  const float scale = std::min(rect.width, rect.height) / 10.0f;
  const auto toCanvas = [&](Vector2 p) {
    return Vector2{rect.x + rect.width / 2 + p.x * scale, rect.y + rect.height / 2 - p.y * scale};
  };
  // Each stroke with its own thickness (the panel's size buttons) and colour (as the palette sets it).
  static constexpr std::uint32_t kColors[] = {0x202020FF, 0xE04040FF, 0x3070D0FF, 0x30A050FF};
  PaintCanvas& canvas = *view.paintCanvas.Get();
  int s = 0;
  // Seed and round together pick the drawing: seed 2 in round 3 gives 23, hence six strokes.
  for (const std::vector<Vector2>& stroke : StrokesFor(options.seed * 10 + round)) {
    if (!canvas.sizes.empty()) canvas.SelectSize((s + options.seed) % static_cast<int>(canvas.sizes.size()));
    ColorManager::Instance().SetColor(Color::FromHex(kColors[(s + round) % 4]));
    ++s;
    ui::PointerEventData event;
    event.position = event.pressPosition = toCanvas(stroke.front());
    tools.OnPointerDown(event);
    for (std::size_t i = 1; i < stroke.size(); ++i) {
      const Vector2 next = toCanvas(stroke[i]);
      // Taken before position is overwritten, since it is the step from the previous point.
      event.delta = {next.x - event.position.x, next.y - event.position.y};
      event.position = next;
      event.dragging = true;
      tools.OnDrag(event);
    }
    tools.OnPointerUp(event);
  }
  // What it uploads, and its canvas through the capture camera, before the submit.
  std::vector<PaintData> chunks;
  view.CurrentPaintToData(chunks);
  std::vector<std::string> texts;
  for (const PaintData& c : chunks) texts.push_back(c.ToJson());
  Report("drew " + std::to_string(round) + " " + StrokesText(texts));
  // Without a render device the pictures are skipped and the text report stands alone.
  if (device) {
    std::vector<const LineRenderer*> lines;
    view.CollectStrokes(lines);
    // A copy, so that the new render target does not replace the one on the view's own camera.
    CaptureCamera camera = view.screenShotCamera;
    camera.targetTexture = device->CreateRenderTarget(PaintAnswerView::kPictureSize, PaintAnswerView::kPictureSize);
    camera.Render(*device, lines);
    codec->SavePng(device->ReadPixels(camera.targetTexture.get()), options.out / ("drew-" + std::to_string(round) + ".png"));
  }
  view.paintCanvas->SendPaintToServer(true);
}

// Reports the strokes as they arrived and saves the replayed picture before confirming, so both
// show what the player had when answering.
void ScriptedPlayer::Guess(int round, const std::string& from, const std::vector<std::string>& chunks) {
  PaintAnswerView& answer = *ThePaintView()->answerView.Get();
  Report("guessed " + std::to_string(round) + " " + from + " " + StrokesText(chunks));
  if (device && answer.rt)
    codec->SavePng(device->ReadPixels(answer.rt.get()), options.out / ("replay-" + std::to_string(round) + ".png"));
  answer.answerInput->SetText(options.guess);
  answer.OnConfirmInput();
  Report("answered " + std::to_string(round) + " " + options.guess);
}

} // namespace qb::test
