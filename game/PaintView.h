// The container of the three steps a player takes in each relay round (stages Choosing, Painting and Answering):
// the word choice (SelectWordView), the drawing panel (PaintCanvas) and the guessing panel (PaintAnswerView),
// with the captions above them, the drawing root, and the equipment that captures the canvas into chunks and
// replays chunks into render textures. The view manager hands it every record of those stages.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/CaptureCamera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawingTool.h"
#include "engine/ui/DrawingTools.h"
#include "engine/ui/Label.h"
#include "game/GameStateJson.h"
#include "game/LineRendererPool.h"
#include "game/PaintAnswerView.h"
#include "game/PaintCanvas.h"
#include "game/PaintData.h"
#include "game/SelectWordView.h"
#include "shell/FadeableView.h"
#include "shell/FloatingBackground.h"

#include <memory>
#include <string>
#include <vector>

namespace qb {

class DialogMasks;

class PaintView : public FadeableView {
public:
  // The drawing units a replay frames: the capture camera sees -5 ... +5 on both axes.
  static constexpr float kCaptureHalfSize = 5;

  Handle<FloatingBackground> background;
  Handle<SelectWordView> selectWordView;
  Handle<PaintAnswerView> answerView;
  Handle<PaintCanvas> paintCanvas;
  Handle<ui::Label> fromText, paintQuestionText, dictText;
  // The drawing root: the drawing tools put their strokes under its first child.
  Handle<GameObject> root;
  // The drawing-tools controller of the canvas (its current tool and thickness, the clear operation).
  Handle<ui::DrawingTools> manager;
  Handle<GameObject> trashDialog;
  CaptureCamera screenShotCamera;
  // The picture drawn in place of a drawing that did not come (or did not decode); made at start-up.
  Sprite fallback2DRenderer;
  LineRendererPool poolPenLine;
  // The stroke materials in their wire order, with the look-up from material to index.
  LineMaterialTable lineMaterials;
  // The drawing tools offered (pens of the panel point into it) and the panel controls' subscriptions.
  std::vector<std::unique_ptr<ui::DrawingTool>> tools;
  std::vector<Connection> links;

  // The layout: the captions, the three panels and their controls, on the canvas; the word choice, the banner and
  // the guessing panel follow the container as the canvas's next children.
  static PaintView& Build(GameObject& canvas, ui::EventSystem& input);
  // The shared dim mask the panels ask for while they are shown (built later, over every view).
  void UseMask(DialogMasks& mask);

  Routine FadeIn(float delay, float duration, bool restoreEventSystem) override;
  Routine FadeOut(float delay, float duration, bool disableEventSystem) override;
  Routine OnMyStateChanged(const GameStateJson& state) override;

  Routine OnStateChangedToChoose(GameStateJson state);
  Routine OnStateChangedToPainting(GameStateJson state);
  Routine OnStateChangedToAnswer(GameStateJson state);

  void MakeSureLineDictIsReady() { lineMaterials.MakeSureLineDictIsReady(); }
  // True when no active stroke (with or without points) lies under the drawing root's first child.
  bool IsPaintGraphEmpty() const;
  // Appends the chunks of the current drawing to `buffer` by the capture cut rule.
  void CurrentPaintToData(std::vector<PaintData>& buffer);
  // The strokes of the current drawing, in drawing order.
  void CollectStrokes(std::vector<const LineRenderer*>& lines) const;
  // Replays chunks into `targetRT` (cleared to white first), later strokes over earlier; off `sync`, at most
  // max(1, lines / 20) lines are set up a frame. Without a render device it draws nothing (logged).
  Routine RestoreDataIntoRTAsync(const std::vector<PaintData>& dataSource, TexturePtr targetRT, bool sync);
  // Draws the fallback picture into `targetRT`.
  Routine RestoreDataIntoRTAsync(Sprite sprite, TexturePtr targetRT);

  // The captions of the container for a stage (2, 3 or 4).
  void WriteCaptions(const GameStateJson& state);
  // "<size=32>游戏词库</size><br>" and the room's dictionaries, or the text for no room or unreadable settings.
  static std::string DictCaption();
  // The room's dictionaries with "#" as spaces; empty (logged) when there is no readable name; `hasRoom` tells
  // whether there is a current room.
  static std::string RoomDictNames(bool& hasRoom);

protected:
  void Awake() override;

private:
  void MakeFallbackPicture();

};

} // namespace qb
