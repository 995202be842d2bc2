// The window a tap on a chat name opens: report the player to the room server ("CRP" with the ticked reason), or
// put him on or take him off the local player's black list (the player record and the operation stream). Reports
// are spaced at least 20 s apart for as long as the scene lives; the black list is not throttled.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <string>
#include <vector>

namespace qb {

class ReportChatWindowView : public FadeableView {
public:
  static constexpr std::size_t kBlackListToggle = 3;
  static constexpr double kReportSpacing = 20;
  static inline const std::vector<std::string> kReasons{"色情低俗", "辱骂攻击", "广告刷屏"};

  Handle<ui::Label> reportUserName;
  Handle<DialogMasks> mask;
  Handle<ui::Toggle> defaultToggle;
  std::vector<Handle<ui::Toggle>> allToggles; // the reasons, then the black-list toggle
  Handle<ui::Label> blackText;
  std::string reportingUser;       // the reported player's name
  std::string reportingUserZeltID; // his store user id
  double lastReportTime = -kReportSpacing;
  bool inBlackList = false;

  // The window over `canvas`, inactive, below the scene's dim mask.
  static ReportChatWindowView& Build(GameObject& canvas, DialogMasks& mask);

  void OnCloseClicked();
  void OnReportClicked();

  // The window's title for a reported player's name (escaped).
  static std::string Title(std::string_view name);
  // Adds `id` to the end of `list` or removes it; after an addition the oldest entries go while more than `max`.
  static void ApplyBlackList(std::vector<std::string>& list, const std::string& id, bool add, std::size_t max);

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  void Close();

  OverlayToken maskToken_;
  std::vector<Connection> links_;
};

} // namespace qb
