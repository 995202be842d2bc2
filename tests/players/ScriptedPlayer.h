// A scripted player for multi-player tests: a component of the real game scene that plays one client through the
// round views' public handlers, the ones the scene's controls call. It signs in to the local backend with a ticket
// from its development hook, joins a room, sets itself ready through the waiting room's ready button, picks a
// candidate word, draws a given stroke set through the drawing tools and submits it, and types a guess once the
// previous player's drawing has been replayed. It writes what it saw and did to a report, one line each:
//   stage <stage> <round>                      every new game-state record the client keeps
//   chose <index> <word>
//   drew <round> <strokes>                     the strokes it uploaded, decoded from its own chunks
//   guessed <round> <from player> <strokes>    the strokes of the drawing it replayed, decoded from the record
//   answered <round> <text>
//   dropped                                    left at the stage it was told to (dropAtStage)
//   chat <line>                                a line the chat shows, as its label's rich text
//   done
//   <step> ...                                 each waiting-room step's outcome (steps set, below)
// with pictures beside it: drew-<round>.png (its canvas through the capture camera) and
// replay-<round>.png (the guessing view's replayed picture). Each line's first word also goes to standard output.
// A dictionary maker (makeDict set) joins no room: it makes, uploads and sees the dictionary passed in the word
// workshop, reports "uploaded <name>" and is done. A picking owner (pickDict set) chooses that dictionary alone in
// the room settings before it readies, and reports "picked <name>".
// A chatting player (chatUntil set) does not ready (and the idle watchdog leaves it in the room): once in the room, and once its chat shows a line holding
// chatAfter (when set), it types its lines into the chat one after another through the chat's input and send
// button; it is done when its chat shows a line holding chatUntil.
// A waiting-room player (steps set) does not ready by itself: once in the room it runs its steps one after
// another, each waiting for its outcome (at most 60 s) through the waiting room's public handlers, and reports it:
//   ready                 the ready button; "ready" once the room shows it ready
//   kick <id>             the kick button, then the seat of <id>; "kick <id>" once <id> has left the room, or
//                         "refused <toast>" for a player who is not the owner
//   settings <seconds>    the settings button, the drawing time stepped to <seconds> in the panel and confirmed;
//                         "settings <seconds>" once the room holds it, or "refused <dialog text>" (closed)
//   forge-kick <id>       a kick sent as a modified client would, past the client's owner check; "forge-kick <id>"
//   forge-settings <s>    the same for the drawing time; "forge-settings <s>"
//   sees <seconds>        waits until the waiting room's header shows that drawing time; "sees <seconds>"
//   owner <id>            waits until <id> owns the room; "owner <id>"
//   toast <text>          waits until the toast shows <text>; "toast <text>"
//   dialog <text>         waits until the dialog shows <text>, then confirms it; "dialog <text>"
//   kicked                waits until the room is gone, having shown "您被移出了房间"; "kicked"
//   out                   waits until the room is gone and the room list shown; "out"
//   touch <path> / wait <path>   a file made, or waited for (the test's way to order the players)
// then "done", or "failed <why>".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Vector2.h"
#include "tests/players/DictionarySteps.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qb {
class ImageCodec;
class RenderDevice;
} // namespace qb

namespace qb::test {

struct ScriptedPlayerOptions {
  std::uint16_t httpPort = 0;
  std::uint16_t roomPort = 0;
  std::string zeltId;
  std::string name;
  int wordIndex = 0;
  std::string guess;
  // Picks the strokes drawn in each drawing round: StrokesFor(seed * 10 + round).
  int seed = 0;
  // The stage at whose first record the player leaves the game at once, as a player whose phone dies; -1: never.
  int dropAtStage = -1;
  std::vector<std::string> chat; // lines typed into the chat, in order
  std::string chatAfter;         // types only once a shown line holds this
  std::string chatUntil;         // set: a chatting player, done once a shown line holds this
  std::vector<std::string> steps; // set: a waiting-room player (see above)
  std::string makeDict;          // set: makes, uploads and sees passed this dictionary in the workshop, then is done
  std::string pickDict;          // set: as the room's owner, picks this dictionary alone before readying
  std::filesystem::path out; // the profile folder: the report and the pictures go there too
};

class ScriptedPlayer : public Component {
public:
  ScriptedPlayerOptions options;
  // Where the pictures are drawn and written; without them no pictures are written.
  RenderDevice* device = nullptr;
  ImageCodec* codec = nullptr;

  bool Finished() const { return phase_ == Phase::Done || phase_ == Phase::Failed || phase_ == Phase::Dropped; }
  bool Failed() const { return phase_ == Phase::Failed; }
  bool Dropped() const { return phase_ == Phase::Dropped; }

  // A stroke set that differs per seed: four to six curves across the canvas, in drawing units (-5 ... +5, y up),
  // enough for two chunks.
  static std::vector<std::vector<Vector2>> StrokesFor(int seed);
  // Strokes as report text: per stroke "type,width,r,g,b:x,y x,y ...;" with the quantised point bytes.
  static std::string StrokesText(const std::vector<std::string>& chunks);

protected:
  void Start() override;
  void Update() override;

private:
  enum class Phase { SigningIn, Workshop, Joining, Playing, Chatting, Stepping, Done, Failed, Dropped };

  void Fail(const std::string& why);
  void Report(const std::string& line);
  void Play();
  void Chat();
  void Step();
  bool BeginStep(const std::string& verb, const std::string& arg);
  std::optional<std::string> StepOutcome(const std::string& verb, const std::string& arg);
  void Draw(int round);
  void Guess(int round, const std::string& from, const std::vector<std::string>& chunks);

  Phase phase_ = Phase::SigningIn;
  bool signedIn_ = false;
  bool signInFailed_ = false;
  bool played_ = false;
  std::int64_t lastStart_ = -1;
  std::set<std::int64_t> acted_; // stage starts already acted on
  std::ofstream report_;
  std::size_t typed_ = 0;        // chat lines typed so far
  std::size_t shownChat_ = 0;    // chat lines reported so far
  bool mayType_ = false;
  std::size_t step_ = 0;         // the waiting-room step running
  bool stepBegun_ = false;
  bool stepActed_ = false;       // the step's own second move (a seat tapped, the panel confirmed) is made
  double stepSince_ = 0;
  std::set<std::string> toastsSeen_; // since the step began
  bool echoed_ = false;          // a forged request's echo came back
  Connection echo_;
  DictionarySteps dictionary_;
  bool picked_ = false;
};

} // namespace qb::test
