// The texts of the boot scene and the first-run windows (health notice, consent, agreement line, user agreement,
// age tips): a packaged asset, first_run_texts.json in the asset folder, read once on first use. Rich text.
#pragma once

#include "platform/json/JsonFields.h"

#include <filesystem>
#include <memory>
#include <string>

namespace qb {

struct FirstRunTexts {
  std::string health;
  std::string consent;    // links "user" and "privacy"
  std::string privacyBar; // links "user" and "privacy"
  std::string agreement;
  std::string ageTips;

  // The loaded asset, loading it on the first call; a missing or broken asset is logged once and leaves every
  // text empty.
  static inline std::unique_ptr<FirstRunTexts> instance;
  static const FirstRunTexts& Get();
  // Reads a texts file; nullptr (logged) when it is missing or not a valid texts record.
  static std::unique_ptr<FirstRunTexts> Load(const std::filesystem::path& path);

  static constexpr auto Fields() {
    using T = FirstRunTexts;
    return json::FieldList(json::F("health", &T::health), json::F("consent", &T::consent),
                           json::F("privacyBar", &T::privacyBar), json::F("agreement", &T::agreement),
                           json::F("ageTips", &T::ageTips));
  }
};

} // namespace qb
