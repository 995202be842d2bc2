// Where the local backend's shared secrets come from: the development twin of the game's settings asset (the salts
// of the signed endpoints and the moderation keys, the same values the game signs with), and an owner-only key file
// beside the database for the key the instant-messaging passwords are derived from.
#pragma once

#include "devserver/cloud/CloudBackend.h"

#include <filesystem>
#include <string>

namespace qb::devserver {

// Fills the signed endpoints' salts and the moderation options from the `dev*` keys of a settings file. False with
// `error` (naming the key, never its value) when the file cannot be read or a key is missing.
bool ApplyGameSettings(const std::filesystem::path& path, CloudBackendOptions& options, std::string& error);

// The key stored at `path`, or a new random one written there readable by the owner only. Throws when neither
// works.
std::string LoadOrCreateKey(const std::filesystem::path& path);

} // namespace qb::devserver
