// The file-backed settings store: JSON load with set-aside of broken files, atomic save.
#include "engine/store/FileSettingsStore.h"

#include "engine/core/Log.h"
#include "engine/core/UserFolders.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fmt/chrono.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace qb {

namespace {
// Written by Save and required by Load: after a change of this number, files holding the old one
// are set aside as unreadable.
constexpr int kVersion = 1;
}

FileSettingsStore::FileSettingsStore(std::filesystem::path path, AtomicWriteFault fault)
    : path_(std::move(path)), fault_(std::move(fault)) {
  Load();
}

// Changes not yet saved are written here. A Save that failed earlier left dirty_ set, so it is
// tried once more; a failure now shows only in the log.
FileSettingsStore::~FileSettingsStore() {
  if (dirty_) Save();
}

std::filesystem::path FileSettingsStore::DefaultPath() {
  return folders::Of(folders::Kind::Config, "quibbo") / "settings.json";
}

// Fills values_ from the file, all or nothing. Success returns from inside the try block; every
// problem found after the file is seen to exist ends up in `problem` and falls through to the
// set-aside code below.
void FileSettingsStore::Load() {
  std::error_code ec;
  // A temporary file left by a save that never finished is not the settings: the file beside it is. Another
  // process's save in progress is left alone.
  RemoveLeftoverTempFiles(path_);
  if (!std::filesystem::exists(path_, ec)) return;

  std::string problem;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    problem = "cannot be opened";
  } else {
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // Parse errors, failed checks and conversion errors all derive from std::exception, so the one
    // handler below turns each into the text for the log.
    try {
      const nlohmann::json document = nlohmann::json::parse(text.str());
      // contains must be tested first: operator[] on a const document with an absent key is
      // undefined behaviour.
      if (!document.is_object() || !document.contains("values") || !document["values"].is_object())
        throw std::runtime_error("no \"values\" object");
      if (!document.contains("version") || !document["version"].is_number_integer() ||
          document["version"].get<int>() != kVersion)
        throw std::runtime_error("unknown version");
      for (const auto& [key, entry] : document["values"].items()) {
        // An entry is an object whose single member names the type and holds the value, as in
        // "volume": {"float": 0.5}. One bad entry rejects the whole file: {"int": 3000000000}
        // exceeds 2147483647, matches no branch and throws.
        if (!entry.is_object() || entry.size() != 1) throw std::runtime_error("bad entry for key '" + key + "'");
        const auto first = entry.begin();
        const std::string& type = first.key();
        const nlohmann::json& value = first.value();
        // Non-negative numbers are held unsigned; compared with an int as they are, 2^64 - 1 would pass for -1.
        if (type == "int" && value.is_number_integer() &&
            (!value.is_number_unsigned() ||
             value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) &&
            value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
            value.get<std::int64_t>() <= std::numeric_limits<int>::max())
          values_.Set(key, value.get<int>());
        else if (type == "float" && value.is_number())
          values_.Set(key, value.get<float>());
        else if (type == "string" && value.is_string())
          values_.Set(key, value.get<std::string>());
        else
          throw std::runtime_error("bad entry for key '" + key + "'");
      }
      return;
    } catch (const std::exception& e) {
      problem = e.what();
    }
  }
  // Entries read before the bad one are already in values_; drop them so that no half-loaded
  // settings remain.
  values_ = {};
  std::filesystem::path aside = path_;
  // Floored to whole seconds so that the suffix carries no fraction.
  aside += fmt::format(".broken-{:%Y%m%dT%H%M%S}", std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    // It stays where it is; saving would destroy it, so this run keeps its settings in memory only.
    log::Error("settings file {} is unreadable ({}) and could not be set aside: {}; settings will not be saved",
               path_.string(), problem, ec.message());
    // Makes Save return early; getters and setters go on working on values_.
    saveRefused_ = true;
    return;
  }
  setAside_ = aside;
  log::Error("settings file {} is unreadable ({}); moved to {}, starting with empty settings", path_.string(),
             problem, aside.string());
}

// Answers false when saving is refused, the lock is not held or the write fails. dirty_ then keeps
// its value, so unsaved changes still count as unsaved.
bool FileSettingsStore::Save() {
  if (saveRefused_) {
    log::Error("settings not saved: {} could not be set aside", path_.string());
    return false;
  }
  // Starts as an object, not as null: an empty store must write "values": {}, since Load rejects a
  // document whose "values" is not an object.
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : values_.all()) {
    // The type name is stored with the value so that Load restores the same type: a float 2 comes
    // back as a float, not an int.
    if (const int* i = std::get_if<int>(&value))
      values[key] = {{"int", *i}};
    else if (const float* f = std::get_if<float>(&value))
      values[key] = {{"float", *f}};
    else
      values[key] = {{"string", std::get<std::string>(value)}};
  }
  const nlohmann::json document = {{"version", kVersion}, {"values", std::move(values)}};
  // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
  // default handler would throw out of Save, which the destructor also calls.
  const std::string text = document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);

  std::error_code ec;
  // The error code is not examined: if the folder is still missing, the write below fails and
  // reports it.
  std::filesystem::create_directories(path_.parent_path(), ec);
  std::string error;
  // Other processes on the same file (a second game with the same profile) save in turn, and never while
  // another's start-up clears what crashed saves left.
  const WriteLock lock(path_, true);
  if (!lock.held()) {
    log::Error("settings not saved to {}: cannot lock it", path_.string());
    return false;
  }
  if (!WriteFileAtomically(path_, text, error, fault_)) {
    log::Error("settings not saved to {}: {}", path_.string(), error);
    return false;
  }
  dirty_ = false;
  return true;
}

int FileSettingsStore::GetInt(std::string_view key, int defaultValue) const { return values_.Get(key, defaultValue); }
float FileSettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  return values_.Get(key, defaultValue);
}
std::string FileSettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  // Copied into a std::string, the type SetString stores.
  return values_.Get(key, std::string(defaultValue));
}
bool FileSettingsStore::HasKey(std::string_view key) const { return values_.Has(key); }

// Setters change memory only; the file follows at the next Save or in the destructor. Setting an
// equal value marks the store dirty too.
void FileSettingsStore::SetInt(std::string_view key, int value) {
  values_.Set(key, value);
  dirty_ = true;
}
void FileSettingsStore::SetFloat(std::string_view key, float value) {
  values_.Set(key, value);
  dirty_ = true;
}
void FileSettingsStore::SetString(std::string_view key, std::string_view value) {
  values_.Set(key, std::string(value));
  dirty_ = true;
}
void FileSettingsStore::DeleteKey(std::string_view key) {
  // When Erase answers false, nothing is marked, so such a call alone causes no write in the
  // destructor.
  if (values_.Erase(key)) dirty_ = true;
}

} // namespace qb
