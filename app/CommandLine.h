// The game's command line: no arguments opens the game's window; `--headless N --screenshot PATH` runs N frames
// without a display and writes the last frame as a PNG (`--headless end` with `--tour`: until the tour has ended;
// `--frames N` runs the same counted frames in the window);
// `--tour` plays the development tour on the game scene, `--accept-first-run` (headless only) answers the
// first-run consent and the start-up notice as a player who agrees, and
// `--gallery` shows the widget gallery in its place; `--profile DIR` keeps this game's settings and state in DIR.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qb::app {

struct CommandLine {
  // Frames to run on the manual clock (headless, or in the window with --frames); nullopt runs the window on
  // the wall clock until it is closed.
  std::optional<int> headlessFrames;
  // --frames: the counted frames are drawn into the window.
  bool inWindow = false;
  // --headless end: the headless run lasts until the tour has ended (headlessFrames is then 1, the least).
  bool untilTourEnds = false;
  std::string screenshotPath;
  bool gallery = false;
  bool tour = false;
  bool noSignIn = false; // --no-sign-in
  bool acceptFirstRun = false; // --accept-first-run: headless runs only (the demo of scripts/run)
  bool help = false;
  // The profile folder (--profile, else $QUIBBO_PROFILE); empty for the user's XDG folders.
  std::string profile;

  // nullopt with `error` set when the arguments are not understood. `profileVariable` is $QUIBBO_PROFILE.
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error,
                                          const char* profileVariable = nullptr);
  static const char* Usage();
};

} // namespace qb::app
