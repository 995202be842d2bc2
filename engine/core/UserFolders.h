// The per-user folders of the programs, after the XDG base-directory rules: $XDG_CONFIG_HOME, $XDG_DATA_HOME and
// $XDG_STATE_HOME when set to an absolute path (a relative one is ignored, as the rules say), else their defaults
// under the home folder. A profile folder, once chosen, takes the place of the game's folders of every kind for the
// rest of the process, so several games run side by side on one machine, each with its own settings and state.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qb::folders {

enum class Kind { Config, Data, State };

// The base folder of a kind: $XDG_<KIND>_HOME, else ~/.config, ~/.local/share or ~/.local/state.
std::filesystem::path Base(Kind kind);

// The folder of the program `app` for a kind: Base(kind)/app, or the profile folder when one is chosen.
std::filesystem::path Of(Kind kind, std::string_view app);

// Chooses the profile folder (made absolute against the working folder); an empty path chooses none.
void SetProfile(const std::filesystem::path& folder);
const std::optional<std::filesystem::path>& Profile();

} // namespace qb::folders
