// Where the game's packaged assets (the settings asset, the error-code table) are, whatever the working folder:
// $QUIBBO_ASSETS_DIR when set; else "assets" beside the executable (the build links the repository's folder there);
// else share/quibbo/assets beside the executable's folder (an installed game). Found once per process.
#pragma once

#include <filesystem>

namespace qb {

// The first of the folders above that exists, or the one beside the executable when none does (so the error that
// follows names a place worth looking at).
const std::filesystem::path& AssetFolder();

} // namespace qb
