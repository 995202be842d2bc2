// libFuzzer over the operation stream's reply reader: the input's first byte picks the batch type, the rest is a
// cl_operation result as the backend sends it; the result is read and its "Data" applied to a player record, as
// the send routine does. Nothing may crash, overflow or leave the record half changed on an unreadable reply.
#include "engine/core/Log.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qb::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::int32_t kTypes[] = {100, 101, 110, 111, 120, 130, 131, 132, 133};
  const std::int32_t type = kTypes[data[0] % std::size(kTypes)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  qb::TcbData::myPlayerData = {};
  qb::TcbData::myPlayerData.Credit = 99;
  qb::TcbData::myPlayerData.Gold = 2147483600;
  const qb::TcbMsg::Result result = qb::TcbMsg::ReadResult(text);
  std::string error;
  bool nameAccepted = false;
  const qb::PlayerData before = qb::TcbData::myPlayerData;
  if (!qb::TcbMsg::ApplyReply(type, result.data, error, nameAccepted)) {
    // An unreadable reply changes nothing.
    const qb::PlayerData& after = qb::TcbData::myPlayerData;
    if (after.Credit != before.Credit || after.Gold != before.Gold || after.Items != before.Items ||
        after.Name != before.Name || after.ReadAds != before.ReadAds)
      __builtin_trap();
  }
  // A text straight as "Data" too.
  qb::TcbMsg::ApplyReply(type, text, error, nameAccepted);
  return 0;
}
