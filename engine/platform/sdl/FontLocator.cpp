// Locating the CJK font files.
#include "engine/platform/sdl/FontLocator.h"

#include "engine/core/Log.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace qb {

namespace {

// Finds a regular and a bold Noto Sans CJK file, trying a fixed path first and asking fontconfig
// only when that cannot be read. A missing regular face ends the search without a result, whereas
// a missing bold one falls back to the regular file, so a returned FontFiles has both paths
// filled. The fontconfig objects sit in unique_ptrs, so every early return frees them.
bool Readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

} // namespace

std::optional<std::string> FontLocator::FcMatch(const std::string& pattern) {
  // A configuration of its own, so that the process-wide one is neither made nor changed here.
  const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  if (!config) {
    log::Warning("fontconfig: no configuration could be loaded");
    return std::nullopt;
  }
  const std::unique_ptr<FcPattern, PatternDeleter> wanted(
      FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
  if (!wanted || !FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern)) return std::nullopt;
  // fontconfig expects both the configuration's substitutions and these defaults to be applied to
  // a pattern before it is matched.
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcPattern, PatternDeleter> match(FcFontMatch(config.get(), wanted.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  // `file` points into `match`, which still owns the string, so the path is copied out before the
  // pattern is destroyed.
  const std::string path(reinterpret_cast<const char*>(file));
  // fontconfig answers with its best substitute when the family is missing: accept only the collection itself.
  const std::string name = std::filesystem::path(path).filename().string();
  // rfind from position 0 tests the prefix only: "NotoSansCJK-Regular.ttc" passes,
  // "DejaVuSans.ttf" does not.
  if (name.rfind("NotoSansCJK", 0) != 0 || !Readable(path)) return std::nullopt;
  return path;
}

std::optional<FontFiles> FontLocator::Locate() {
  FontFiles files;
  if (Readable(kRegularPath)) {
    files.regular = kRegularPath;
  } else if (auto found = FcMatch("Noto Sans CJK SC:style=Regular")) {
    files.regular = *found;
  } else {
    log::Error("font Noto Sans CJK SC not found (looked at {} and asked fontconfig): install the Debian package "
               "fonts-noto-cjk",
               kRegularPath);
    return std::nullopt;
  }
  if (Readable(kBoldPath)) {
    // A bold query can be answered with the regular file when no bold one is installed; that
    // counts as not found, so the warning is still logged.
    files.bold = kBoldPath;
  } else if (auto found = FcMatch("Noto Sans CJK SC:style=Bold"); found && *found != files.regular) {
    files.bold = *found;
  } else {
    log::Warning("bold Noto Sans CJK SC not found; bold text uses the regular face");
    files.bold = files.regular;
  }
  return files;
}

} // namespace qb
