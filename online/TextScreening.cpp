// The mask, then the audit.
#include "online/TextScreening.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"

#include <optional>

namespace qb {

// The result goes into `out` rather than back to the caller, so `out` stays Pending until one of
// the branches sets it. The first step that stops the text ends the routine, and the audit then
// never sees it.
Routine TextScreening::Run(std::string text, std::string storeUserId, Filter filter, Audit audit,
                           std::shared_ptr<TextScreening> out) {
  // The outer optional tells whether the callback has run, the inner one whether it delivered a
  // text. One level could not tell a mask still awaited from a failed one.
  auto masked = std::make_shared<std::optional<std::optional<std::string>>>();
  if (filter) {
    Routine mask = filter(text, [masked](std::optional<std::string> m) { *masked = std::move(m); });
    co_await std::move(mask);
    // Plain pointers in the waits: GCC 12 destroys a co_await operand's temporaries twice.
    const auto* got = masked.get();
    co_await WaitUntil([got] { return got->has_value(); });
  } else {
    *masked = text;
  }
  const std::optional<std::string>& result = **masked;
  // An empty result counts as no mask, so an empty text ends as NoFilter even when the filter is
  // null.
  if (!result || result->empty()) {
    out->outcome = Outcome::NoFilter;
    co_return;
  }
  if (result->find('*') != std::string::npos) {
    out->outcome = Outcome::Masked;
    co_return;
  }
  if (!audit) {
    out->outcome = Outcome::Passed;
    co_return;
  }
  // A negative code means no answer yet. Code and message are shared with the callback, so an
  // answer arriving after the wait was given up still has somewhere to write.
  auto code = std::make_shared<std::int32_t>(-1);
  auto message = std::make_shared<std::string>();
  Routine check = audit(text, std::move(storeUserId), [code, message](std::int32_t c, std::string m) {
    *code = c;
    *message = std::move(m);
  });
  co_await std::move(check);
  const std::int32_t* verdict = code.get();
  // The deadline is taken after the audit routine has been awaited, so the time that routine took
  // does not count against it.
  const double giveUpAt = Engine::Current().RealtimeSinceStartup() + kAuditWaitSeconds;
  co_await WaitUntil([verdict, giveUpAt] {
    return *verdict >= 0 || Engine::Current().RealtimeSinceStartup() >= giveUpAt;
  });
  out->code = *code;
  out->message = *message;
  if (*code < 0) {
    log::Warning("Text screening: the audit gave no verdict; the text is dropped");
    out->outcome = Outcome::NoVerdict;
  } else if (*code != 0) {
    log::Warning("Text screening: audit code {}", *code);
    out->outcome = Outcome::Refused;
  } else {
    out->outcome = Outcome::Passed;
  }
}

Task<std::optional<std::string>> TextScreening::Stopped(std::string text, std::string storeUserId, Filter filter,
                                                        Audit audit) {
  auto screening = std::make_shared<TextScreening>();
  Routine run = Run(std::move(text), std::move(storeUserId), std::move(filter), std::move(audit), screening);
  co_await std::move(run);
  // A refusal with an empty reason still returns an engaged optional, so callers must test for a
  // value, not for an empty text.
  if (screening->outcome == Outcome::Passed) co_return std::nullopt;
  co_return screening->StopMessage();
}

std::string TextScreening::StopMessage() const {
  switch (outcome) {
  case Outcome::NoFilter:
  case Outcome::NoVerdict: return "无法使用屏蔽词过滤系统";
  case Outcome::Masked: return "输入内容涉及违规词汇";
  case Outcome::Refused: return message;
  default: return {};
  }
}

} // namespace qb
