// The system share sheet: a text with a link offered to chat apps. The desktop has none; its sheet answers at once
// with "unavailable", so callers fall back to what they already put on the clipboard.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb::share {

struct ShareRequest {
  std::string title;
  std::string text;
  std::string link;
  std::vector<std::string> targets; // app package names offered first
};

// The result text: "shared" when the player shared it; anything else otherwise.
inline constexpr const char* kShared = "shared";

class ShareSheet {
public:
  virtual ~ShareSheet() = default;
  // Calls `onResult` once, on the main thread.
  virtual void Share(const ShareRequest& request, std::function<void(const std::string& result)> onResult) = 0;
};

class DesktopShareSheet : public ShareSheet {
public:
  void Share(const ShareRequest& request, std::function<void(const std::string& result)> onResult) override;
};

// The sheet in use; the desktop one until another is installed.
ShareSheet& Current();
std::unique_ptr<ShareSheet> SetCurrent(std::unique_ptr<ShareSheet> sheet);

} // namespace qb::share
