// The analytics service the game records its events through. The desktop build has no outside service: its
// sink writes each event to the log. Calls never throw; a sink that fails logs and drops the event.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::analytics {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class AnalyticsSink {
public:
  virtual ~AnalyticsSink() = default;
  virtual void RecordEvent(std::string_view name, const Attributes& attributes) = 0;
};

// Writes "analytics: event <name> key=value ..." at info level.
class LogAnalyticsSink : public AnalyticsSink {
public:
  void RecordEvent(std::string_view name, const Attributes& attributes) override;
};

// The sink events go to; the log sink until another is installed (tests install a recording one).
AnalyticsSink& Current();
// Installs `sink` (nullptr: the log sink again) and returns the one it replaces.
std::unique_ptr<AnalyticsSink> SetCurrent(std::unique_ptr<AnalyticsSink> sink);

} // namespace qb::analytics
