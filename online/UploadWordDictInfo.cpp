// The hot and new marks of a shared dictionary.
#include "online/UploadWordDictInfo.h"

#include "online/TcbData.h"

namespace qb {

bool UploadWordDictInfo::IsHot() const {
  // The weekly sum wraps as a 32-bit signed value, as the cloud computes it.
  const auto week = static_cast<std::int32_t>(static_cast<std::uint32_t>(UseLastWeek) +
                                              static_cast<std::uint32_t>(UseThisWeek));
  return UseTotal >= TcbData::TotalHotMark || week >= TcbData::WeekHotMark;
}

bool UploadWordDictInfo::IsNew() const {
  // Unsigned on purpose: a stamp later than the sign-in wraps to a huge age and is not new.
  return TcbData::BeginTimeStamp - TimeStamp <= TcbData::NewMark;
}

} // namespace qb
