// Loading the first-run texts.
#include "shell/FirstRunTexts.h"

#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "shell/AssetFolder.h"

#include <fstream>
#include <iterator>

namespace qb {

// Loads the first-run texts from a JSON asset and serves the same record from then on. When Load
// returns nullptr, Get stores an empty record, so callers still receive a valid reference and the
// failed read is not repeated.
const FirstRunTexts& FirstRunTexts::Get() {
  if (!instance) {
    instance = Load(AssetFolder() / "first_run_texts.json");
    if (!instance) instance = std::make_unique<FirstRunTexts>();
  }
  return *instance;
}

std::unique_ptr<FirstRunTexts> FirstRunTexts::Load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto texts = std::make_unique<FirstRunTexts>();
  std::string error;
  // A file that cannot be opened also yields empty text; error is then empty and the log line
  // names only the path.
  if (text.empty() || !json::FromText(text, *texts, error)) {
    log::Error("first-run texts {} cannot be read{}{}", path.string(), error.empty() ? "" : ": ", error);
    return nullptr;
  }
  return texts;
}

} // namespace qb
