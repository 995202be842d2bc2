#include "platform/analytics/Analytics.h"

#include "engine/core/Log.h"

namespace qb::analytics {

namespace {
std::unique_ptr<AnalyticsSink>& Slot() {
  static std::unique_ptr<AnalyticsSink> sink = std::make_unique<LogAnalyticsSink>();
  return sink;
}
} // namespace

void LogAnalyticsSink::RecordEvent(std::string_view name, const Attributes& attributes) {
  std::string line;
  for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
  log::Info("analytics: event {}{}", name, line);
}

AnalyticsSink& Current() { return *Slot(); }

std::unique_ptr<AnalyticsSink> SetCurrent(std::unique_ptr<AnalyticsSink> sink) {
  std::unique_ptr<AnalyticsSink> old = std::move(Slot());
  Slot() = sink ? std::move(sink) : std::make_unique<LogAnalyticsSink>();
  return old;
}

} // namespace qb::analytics
