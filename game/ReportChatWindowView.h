// The window a tap on a chat name opens: report the player to the room server ("CRP" with the ticked reason), or
// put him on or take him off the local player's black list (the player record and the operation stream). Reports
// are spaced at least 20 s apart for as long as the scene lives; the black list is not throttled.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "game/ReportWindowFrame.h"
#include "shell/DialogMasks.h"

#include <string>
#include <vector>

namespace qb {

// The toggles are the reasons, then the black-list toggle; `reportingUser` is the reported player's name.
class ReportChatWindowView : public ReportWindowFrame {
public:
  static constexpr std::size_t kBlackListToggle = 3;
  static inline const std::vector<std::string> kReasons{"色情低俗", "辱骂攻击", "广告刷屏"};

  Handle<ui::Label> blackText;
  bool inBlackList = false;

  // The window over `canvas`, inactive, below the scene's dim mask.
  static ReportChatWindowView& Build(GameObject& canvas, DialogMasks& mask);

  void OnReportClicked() override;

  // Adds `id` to the end of `list` or removes it; after an addition the oldest entries go while more than `max`.
  static void ApplyBlackList(std::vector<std::string>& list, const std::string& id, bool add, std::size_t max);

protected:
  void OnEnable() override;
};

} // namespace qb
