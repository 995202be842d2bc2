// The screening of a text other players will see, before it is used: the forbidden-word mask (WordFilter) first,
// then the audit (WordCheck) with the player's store user id. One attempt of each; an audit that gives no verdict
// within kAuditWaitSeconds of real time is given up rather than waited on for ever. Main thread only.
#pragma once

#include "engine/routine/Task.h"
#include "online/WordFilter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qb {

struct TextScreening {
  enum class Outcome { Pending, Passed, NoFilter, Masked, Refused, NoVerdict };
  using Filter = std::function<Routine(std::string, WordFilter::Callback)>;
  using Audit = std::function<Routine(std::string, std::string, WordCheck::Callback)>;
  static constexpr double kAuditWaitSeconds = 30;

  Outcome outcome = Outcome::Pending;
  std::int32_t code = -1; // the audit's verdict code once it answered
  std::string message;    // the audit's reason

  // Screens `text` into `out`. A null filter or audit counts as passing that step.
  static Routine Run(std::string text, std::string storeUserId, Filter filter, Audit audit,
                     std::shared_ptr<TextScreening> out);
  // Screens `text` as Run does and answers why it may not be used (the StopMessage, which may be empty); none when
  // it passed.
  static Task<std::optional<std::string>> Stopped(std::string text, std::string storeUserId, Filter filter,
                                                  Audit audit);
  // The toast of an outcome that stops the use of the text: "无法使用屏蔽词过滤系统" (no mask, or no verdict),
  // "输入内容涉及违规词汇", or the audit's reason; empty when the text passed.
  std::string StopMessage() const;
};

} // namespace qb
