// A scripted lobby player for multi-player tests: a component of the real game scene that signs in to the local
// backend through its development ticket hook (or, with `storeSignIn`, as the game does: the start-up's chain with
// the profile's store account, the start-up notice confirmed) and then runs a list of steps through the room list's
// public handlers, the ones its controls call. Each step waits for its outcome (at most 30 s) and reports it, one
// line:
//   rejoin yes|no             (the first step, with storeSignIn) the start-up's rejoin offer answered "是的" or
//                             "不要"; "room <id> <capacity> <private>" once back in the room, or "declined"
//   open                      the start menu's way to the room list; "list <ids>"
//   list                      the refresh button; "list <room ids joined by ,>"
//   filter <status> <mode>    the filter dialog's two drop-downs, then its background; "list <ids>"
//   create                    the create button; "room <id> <capacity> <private>"
//   search <id>               the search dialog with the number typed and confirmed; "room ..." or "refused <text>"
//   clipboard <text>          the text copied, the game back in front, "加入" on the question (copied again
//                             when no question or no outcome comes); "room ..." or "refused <text>"
//   random                    the random-join button; "room ..." or "refused <text>"
//   leave                     the room left; "left"
//   buy <item id>             the start menu's way to the appearance window, the item's part tab, its cell, "购买"
//                             and "确认", then back once the profile sync after it has answered;
//                             "bought <id> owned|refused worn|unworn gold <n>"
//   seat <player id> <item id>  the waiting room's seat of that player once its avatar shows the item's picture on
//                             the item's layer; "seat <player id> wears <item id> named <the seat's name>"
//   rename <name>             the appearance window's rename button, the name typed and confirmed, back once the
//                             dialog has closed; "renamed <the record's name> <the name rooms get>"
//   advert                    the appearance window's gold button, "观看广告" (again after a while while the advert
//                             loads), the stand-in advert played to its end, back once the reward came;
//                             "advert +<gold gained> <the toast>"
//   touch <path> / wait <path>  a file made, or waited for (the test's way to order the players)
// and "done" at the end, or "failed <why>".
#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qb {
class AppearanceWindow;
class StandInAdvertWindow;
} // namespace qb

namespace qb::test {

class LobbyPlayer : public Component {
public:
  std::string baseUrl; // the backend's cloud side
  std::string zeltId;
  bool storeSignIn = false; // the start-up signs in; the component answers its questions and waits until ready
  std::vector<std::string> steps;
  std::filesystem::path out; // report.txt goes here

  bool Finished() const { return done_ || failed_; }
  bool Failed() const { return failed_; }

protected:
  void Start() override;
  void Update() override;

private:
  void Report(const std::string& line);
  void Fail(const std::string& why);
  bool Begin(const std::string& verb, const std::string& arg);
  bool Settled(const std::string& verb);
  bool AppearanceHands(const std::string& verb, AppearanceWindow& window);
  std::string AppearanceOutcome(const std::string& verb) const;
  void AnswerStartUp();
  std::string RoomLine() const;
  std::string ListLine() const;

  bool signedIn_ = false;
  bool signInFailed_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::size_t step_ = 0;
  bool begun_ = false;
  int phase_ = 0;
  double since_ = 0;
  double retryAt_ = 0;
  std::string arg_;
  std::int32_t goldBefore_ = 0;
  const StandInAdvertWindow* advert_ = nullptr; // the advert stand-in an advert step plays
  std::ofstream report_;
};

} // namespace qb::test
