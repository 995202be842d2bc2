// libFuzzer over the word filter's reply path: the input is the service's reply body; its matches are applied to
// a fixed text with characters of one, two and three UTF-8 bytes and one of two UTF-16 units. A mask must keep the
// text's length in UTF-16 units and give valid UTF-8; nothing may crash.
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "online/WordFilter.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qb::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  static const std::string kText = "ab你好😀c界";
  std::vector<qb::WordFilter::ForbiddenWords> matches;
  std::string error;
  if (!qb::WordFilter::ReadReply(body, matches, error)) return 0;
  const std::optional<std::string> masked = qb::WordFilter::ApplyMasks(kText, matches, error);
  if (masked) {
    std::u16string units;
    if (!qb::utf8::ToUtf16(*masked, units) || units.size() != qb::utf8::Utf16Length(kText)) __builtin_trap();
  }
  return 0;
}
