// libFuzzer over the item-table decoder: the input is read both as UTF-16 code units handed straight to the
// decoder, and as the JSON text of a cl_getInitData result whose "Items" string goes through the same path the
// sign-in takes. Nothing may crash, hang or allocate by a number from the input.
#include "engine/core/Log.h"
#include "online/CloudReply.h"
#include "online/TcbUtil.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qb::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::map<std::int32_t, std::int32_t> items;

  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  qb::TcbUtil::DecodeItemTable(units, items);

  qb::CloudReply reply;
  std::string error;
  std::u16string text;
  if (reply.Parse(std::string(reinterpret_cast<const char*>(data), size), error) && reply.Utf16Text("Items", text))
    qb::TcbUtil::DecodeItemTable(text, items);
  return 0;
}
