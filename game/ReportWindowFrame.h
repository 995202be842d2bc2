// What the two report windows (a chat name's and a replay drawing's) share: a card over the scene's dim mask with
// the reported player as its title, a column of reason toggles (the first ticked on each opening), the report and
// close buttons, and the spacing of reports: at least kReportSpacing seconds of scene time apart for as long as the
// scene lives. The window holds the dim mask while it is active. Main thread only.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb {

class ReportWindowFrame : public FadeableView {
public:
  static constexpr double kReportSpacing = 20;

  Handle<ui::Label> reportUserName;
  Handle<DialogMasks> mask;
  Handle<ui::Toggle> defaultToggle;
  std::vector<Handle<ui::Toggle>> allToggles;
  std::string reportingUser;       // the reported player
  std::string reportingUserZeltID; // his store user id
  double lastReportTime = -kReportSpacing;

  void OnCloseClicked();
  virtual void OnReportClicked() = 0;

  // The window's title for a reported player's name (escaped).
  static std::string Title(std::string_view name);

protected:
  // The window's object over `canvas`, inactive, for the window to be added to.
  static GameObject& CreateObject(GameObject& canvas, std::string name);
  // Builds the card with a toggle per caption (`exclusive`: one at a time), the buttons and the title; returns the
  // card for the window's own parts.
  GameObject& BuildCard(DialogMasks& masks, float cardHeight, const std::vector<std::string>& captions, bool exclusive);

  void OnEnable() override;
  void OnDisable() override;
  // Whether the window stands still (shown and not fading): reports and closing wait for that.
  bool Settled() const;
  // Whether a report may go now; when so, the time of this one is kept.
  bool TakeReportTurn();
  void Close();

  std::vector<Connection> links_;

private:
  OverlayToken maskToken_;
};

} // namespace qb
