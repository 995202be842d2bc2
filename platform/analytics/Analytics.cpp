/*
 * Keeps the one analytics sink of the process and checks the start-up values before they reach it.
 * The slot begins with a sink that writes to the log, so events can be recorded before Start or
 * SetCurrent is called. Start reaches only the sink current at that moment; one installed later is
 * not started by it.
 */
#include "platform/analytics/Analytics.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb::analytics {

namespace {
std::unique_ptr<AnalyticsSink>& Slot() {
  static std::unique_ptr<AnalyticsSink> sink = std::make_unique<LogAnalyticsSink>();
  return sink;
}
} // namespace

void LogAnalyticsSink::Start(std::string_view appKey, std::string_view channel) {
  // Only the last four characters of the key are logged; the minimum keeps the offset in range for
  // a shorter key.
  log::Info("analytics: started, channel {}, key …{}", channel,
            appKey.substr(appKey.size() - std::min<std::size_t>(4, appKey.size())));
}

void LogAnalyticsSink::RecordEvent(std::string_view name, const Attributes& attributes) {
  std::string line;
  for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
  log::Info("analytics: event {}{}", name, line);
}

bool Start(std::string_view appKey, std::string_view channel) {
  constexpr std::size_t kKeyDigits = 24;
  const bool keyOk = appKey.size() == kKeyDigits && appKey.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!keyOk || channel.empty()) {
    log::Warning("analytics: {}; not started",
                 keyOk ? "no channel" : "the application key is not 24 lower-case hexadecimal digits");
    return false;
  }
  Current().Start(appKey, channel);
  return true;
}

AnalyticsSink& Current() { return *Slot(); }

std::unique_ptr<AnalyticsSink> SetCurrent(std::unique_ptr<AnalyticsSink> sink) {
  std::unique_ptr<AnalyticsSink> old = std::move(Slot());
  // Null brings back the log sink, because Current dereferences the slot unchecked.
  Slot() = sink ? std::move(sink) : std::make_unique<LogAnalyticsSink>();
  return old;
}

} // namespace qb::analytics
