// The workshop's rules.
#include "content/WorkshopRules.h"

namespace qb::workshop {

// Maps an upload's status to the row's text and icon, and decides from the time since the last
// report and its reason whether a report is sent.
ReviewState RowState(const UploadWordDictInfo& wdi, const std::map<std::string, std::int32_t>& passExtraStatus) {
  if (wdi.Status == 0) return {"待审核", ReviewIcon::Waiting, false};
  if (wdi.Status == 1) {
    // A block reason outranks a waiting update, so the map is searched only when the reason is
    // empty.
    if (!wdi.BlockReason.empty()) return {"更新未通过", ReviewIcon::Blocked, true};
    const auto extra = passExtraStatus.find(wdi.DictName);
    if (extra != passExtraStatus.end() && extra->second == 1) return {"待审核更新", ReviewIcon::Waiting, true};
    return {"已通过", ReviewIcon::Passed, true};
  }
  return {"未通过", ReviewIcon::Blocked, true};
}

ReportStep DecideReport(std::int64_t nowSeconds, std::int64_t lastReportSeconds, std::string_view reason) {
  // The bound is inclusive: 300 seconds after the last report is still throttled, 301 is not.
  if (nowSeconds - lastReportSeconds <= kReportGapSeconds) return ReportStep::Throttled;
  // White space: ASCII's and the ideographic space that Chinese input methods type.
  constexpr std::string_view kIdeographicSpace = "\u3000";
  // Only leading white space is stripped, since the first other character already proves the
  // reason is not blank.
  while (!reason.empty()) {
    if (reason.starts_with(kIdeographicSpace)) {
      reason.remove_prefix(kIdeographicSpace.size());
    } else if (std::string_view(" \t\r\n\f\v").find(reason.front()) != std::string_view::npos) {
      reason.remove_prefix(1);
    } else {
      return ReportStep::Send;
    }
  }
  return ReportStep::Blank;
}

} // namespace qb::workshop
