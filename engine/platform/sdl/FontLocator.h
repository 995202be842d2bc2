// Finds the Noto Sans CJK collection files: the Debian fonts-noto-cjk path first, then fontconfig's best match
// (libfontconfig, in-process). Faces are opened at collection index 2, "Noto Sans CJK SC".
#pragma once

#include "engine/render/FontProvider.h"

#include <optional>
#include <string>

namespace qb {

struct FontFiles {
  std::string regular;
  std::string bold;
};

class FontLocator {
public:
  static constexpr int kSimplifiedChineseFace = 2;
  static constexpr const char* kRegularPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  static constexpr const char* kBoldPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

  // Both files, or nullopt with a logged error telling how to install them. A missing bold face falls back to the
  // regular one (logged).
  static std::optional<FontFiles> Locate();
  // The file fontconfig gives for a pattern, when it is a Noto Sans CJK collection; nullopt otherwise.
  static std::optional<std::string> FcMatch(const std::string& pattern);
};

} // namespace qb
