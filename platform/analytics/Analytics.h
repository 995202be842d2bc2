// The analytics service the game records its events through. The desktop build has no outside service: its
// sink writes the start and each event to the log. Calls never throw; a sink that fails logs and drops the event.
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
  // The service starts for this application (its key, checked by analytics::Start) and distribution channel.
  virtual void Start(std::string_view appKey, std::string_view channel) = 0;
  virtual void RecordEvent(std::string_view name, const Attributes& attributes) = 0;
};

// Writes "analytics: started, channel <channel>, key …<last four digits>" and "analytics: event <name> key=value
// ..." at info level. The key is never written whole.
class LogAnalyticsSink : public AnalyticsSink {
public:
  void Start(std::string_view appKey, std::string_view channel) override;
  void RecordEvent(std::string_view name, const Attributes& attributes) override;
};

// Starts the current sink with the application key (24 lower-case hexadecimal digits) and the channel (not
// empty); a key or channel of another form is logged and the service is not started (false).
bool Start(std::string_view appKey, std::string_view channel);

// The sink events go to; the log sink until another is installed (tests install a recording one).
AnalyticsSink& Current();
// Installs `sink` (nullptr: the log sink again) and returns the one it replaces.
std::unique_ptr<AnalyticsSink> SetCurrent(std::unique_ptr<AnalyticsSink> sink);

} // namespace qb::analytics
