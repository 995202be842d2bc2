// The rules of the word workshop's pages apart from their widgets: the review state a row of my uploads shows and
// when a dictionary report may go out.
#pragma once

#include "online/UploadWordDictInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qb::workshop {

enum class ReviewIcon { Waiting, Passed, Blocked };
struct ReviewState {
  std::string text;
  ReviewIcon icon = ReviewIcon::Waiting;
  bool showsReason = false; // the reason line shows BlockReason
  bool operator==(const ReviewState&) const = default;
};
// "待审核", "待审核更新", "已通过", "更新未通过" or "未通过" for an upload and the update states by name.
ReviewState RowState(const UploadWordDictInfo& wdi, const std::map<std::string, std::int32_t>& passExtraStatus);

inline constexpr std::int64_t kReportGapSeconds = 300;
enum class ReportStep {
  Throttled, // within the gap of the last report: the confirmation toast, nothing sent, no new stamp
  Blank,     // stamped, but nothing sent and nothing shown
  Send,      // stamped, the confirmation toast, the report sent
};
ReportStep DecideReport(std::int64_t nowSeconds, std::int64_t lastReportSeconds, std::string_view reason);

} // namespace qb::workshop
