// The window that reports a drawing (or the player behind a chain) from the replay: it takes a JPEG snapshot of the
// drawing when it opens, lets the reporter tick reasons and write a note, and sends the report to the backend's
// report endpoint and, for a real chain, to the room server as "RP". Reports are spaced at least 20 s apart for as
// long as the scene lives; every press of the report button still thanks the reporter and tells the opener.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/render/Texture.h"
#include "engine/routine/Task.h"
#include "engine/ui/InputField.h"
#include "game/ReportWindowFrame.h"
#include "shell/DialogMasks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class ImageCodec;

// `reportingUser` is the reported player's room id.
class ReportWindowView : public ReportWindowFrame {
public:
  static constexpr int kJpegQuality = 50;
  static inline const std::vector<std::string> kReasons{"色情低俗", "恶意涂鸦", "与题目无关", "辱骂攻击"};

  // Raised by every press of the report button with the opener's identifier (the openers mark the drawing).
  static inline Signal<int> onReportSucceed;

  Handle<ui::InputField> inputField;
  // Set by the opener before every opening, with the reported player.
  TexturePtr reportingPaintData; // the drawing, or none
  std::int32_t reportingChainIndex = -1;
  int reportingUUID = 0;
  std::string paintCache; // the snapshot: Base64 of a JPEG, or empty
  // Encodes the snapshot; without it no snapshot is taken.
  ImageCodec* codec = nullptr;

  // The window over `canvas`, inactive.
  static ReportWindowView& Build(GameObject& canvas, DialogMasks& mask, ImageCodec* codec);

  // What an opener (a replay card's report button) runs on itself: sets all five values, then fades the window in.
  Routine Open(std::string user, std::string userZeltID, TexturePtr paint, std::int32_t chainIndex, int uuid);
  void OnReportClicked() override;

  // The reason sent: the chain index in decimal, the note, then " | " and the label of each ticked reason.
  static std::string ComposeReason(std::int32_t chainIndex, std::string_view note,
                                   const std::vector<std::string>& tickedLabels);
  // The drawing as Base64 of a JPEG of quality 50; empty when there is no drawing or it cannot be encoded.
  std::string RTToJPEG(Texture* drawing) const;

protected:
  void OnEnable() override;
};

} // namespace qb
