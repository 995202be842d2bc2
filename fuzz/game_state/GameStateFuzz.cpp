// libFuzzer target: message-95 text into GameStateJson. Any input must be read or refused without a crash, and a
// record that is read must write text that reads back to the same text.
#include "engine/core/Log.h"
#include "game/GameStateJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    qb::log::SetStderrEnabled(false); // every refused record is logged; keep the run readable
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<qb::GameStateJson> record = qb::GameStateJson::Parse(text);
  if (!record) return 0;
  const std::string written = record->ToString();
  const std::optional<qb::GameStateJson> again = qb::GameStateJson::Parse(written);
  if (!again || again->ToString() != written) std::abort();
  (void)record->StartUTC();
  (void)record->CurrentServerTime();
  return 0;
}
