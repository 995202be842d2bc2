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
// with pictures beside it: drew-<round>.png (its canvas through the capture camera) and
// replay-<round>.png (the guessing view's replayed picture). Each line's first word also goes to standard output.
// A chatting player (chatUntil set) does not ready (and the idle watchdog leaves it in the room): once in the room, and once its chat shows a line holding
// chatAfter (when set), it types its lines into the chat one after another through the chat's input and send
// button; it is done when its chat shows a line holding chatUntil.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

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
  enum class Phase { SigningIn, Joining, Playing, Chatting, Done, Failed, Dropped };

  void Fail(const std::string& why);
  void Report(const std::string& line);
  void Play();
  void Chat();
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
};

} // namespace qb::test
