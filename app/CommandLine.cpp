// Parsing of the game's command line.
#include "app/CommandLine.h"

#include <charconv>

namespace qb::app {

// Turns the game's argument list into a CommandLine value, or into an error text and nullopt.
// Parse walks the arguments once from left to right, fills the fields as it meets each option, and
// stops at the first argument it can't use. Rules that join two options, such as a screenshot
// needing a counted run, are checked after the walk, so the order of the options doesn't matter.
// Usage holds the help text apart from the parser, so a new option has to be added in both places.
const char* CommandLine::Usage() {
  return "usage: quibbo [--tour | --gallery] [--headless FRAMES|end | --frames FRAMES] [--screenshot FILE.png]\n"
         "              [--profile DIR]\n"
         "              [--no-sign-in] [--accept-first-run]\n"
         "  no arguments        open the game window\n"
         "  --tour              walk through menus, a dialog, the busy circle, toasts and music, then stay\n"
         "                      at the start menu (about 15 seconds)\n"
         "  --gallery           show the widget gallery instead of the game\n"
         "  --headless FRAMES   run FRAMES frames without a display (SDL dummy driver, software renderer)\n"
         "  --headless end      with --tour: run without a display until the tour has ended\n"
         "  --frames FRAMES     run FRAMES frames in the window on the headless run's clock, then close it\n"
         "  --screenshot FILE   with --headless or --frames: write the last frame to FILE as PNG\n"
         "  --profile DIR       keep settings and state (log) in DIR instead of the XDG folders, so that\n"
         "                      several games run side by side; $QUIBBO_PROFILE does the same\n"
         "  --no-sign-in        stay signed out (no backend needed): the start menu and the shell only\n"
         "  --accept-first-run  with --headless: answer the first-run consent (同意) and confirm the\n"
         "                      start-up notice as a player who agrees, so the run reaches the lobby\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error,
                                              const char* profileVariable) {
  CommandLine line;
  // Goes in before the arguments are read, so a later --profile replaces it; a null pointer leaves
  // the folder empty.
  if (profileVariable) line.profile = profileVariable;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own ++i
    // then steps past it. arg is a reference to the option's element and still names the option
    // afterwards, which the error texts rely on.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--gallery") {
      line.gallery = true;
    } else if (arg == "--tour") {
      line.tour = true;
    } else if (arg == "--no-sign-in") {
      line.noSignIn = true;
    } else if (arg == "--accept-first-run") {
      line.acceptFirstRun = true;
    } else if (arg == "--headless" || arg == "--frames") {
      const std::string* text = value();
      if (!text) return std::nullopt;
      // Both options fill headlessFrames, so one check catches a repeat as well as a mix of the
      // two.
      if (line.headlessFrames) {
        error = "--headless and --frames go once, and not together";
        return std::nullopt;
      }
      line.inWindow = arg == "--frames";
      if (*text == "end" && !line.inWindow) {
        line.untilTourEnds = true;
        // Gives the field a value so that the checks after the loop see a headless run.
        line.headlessFrames = 1;
        continue;
      }
      int frames = 0;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), frames);
      // from_chars stops at the first character that is no digit, so 12x yields 12 with end short
      // of the text's end and is refused; an empty text or an overflow sets ec.
      if (ec != std::errc() || end != text->data() + text->size() || frames < 1 || frames > 1'000'000) {
        error = arg + " needs a frame count from 1 to 1000000, not '" + *text + "'";
        return std::nullopt;
      }
      line.headlessFrames = frames;
    } else if (arg == "--profile") {
      const std::string* text = value();
      if (!text) return std::nullopt;
      if (text->empty()) {
        error = "--profile needs a folder";
        return std::nullopt;
      }
      line.profile = *text;
    } else if (arg == "--screenshot") {
      const std::string* text = value();
      if (!text) return std::nullopt;
      if (text->empty()) {
        error = "--screenshot needs a file name";
        return std::nullopt;
      }
      line.screenshotPath = *text;
    } else {
      error = "unknown argument '" + arg + "'";
      return std::nullopt;
    }
  }
  if (!line.screenshotPath.empty() && !line.headlessFrames) {
    error = "--screenshot needs --headless or --frames";
    return std::nullopt;
  }
  if (line.untilTourEnds && !line.tour) {
    error = "--headless end needs --tour";
    return std::nullopt;
  }
  // The player answers in the window; only a run nobody watches answers for them.
  if (line.acceptFirstRun && (!line.headlessFrames || line.inWindow)) {
    error = "--accept-first-run answers for the player only with --headless";
    return std::nullopt;
  }
  if (line.gallery && line.tour) {
    error = "--tour runs on the game, not on the gallery";
    return std::nullopt;
  }
  return line;
}

} // namespace qb::app
