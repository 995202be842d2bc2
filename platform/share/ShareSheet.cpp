/*
 * Keeps one process-wide share sheet in an owning slot, initially a desktop one that only logs and
 * answers "unavailable"; Current lends it out and SetCurrent swaps it.
 */
#include "platform/share/ShareSheet.h"

#include "engine/core/Log.h"

namespace qb::share {

namespace {
std::unique_ptr<ShareSheet>& Slot() {
  static std::unique_ptr<ShareSheet> sheet = std::make_unique<DesktopShareSheet>();
  return sheet;
}
} // namespace

void DesktopShareSheet::Share(const ShareRequest& request, std::function<void(const std::string& result)> onResult) {
  log::Info("share: no share sheet on this system ({})", request.title);
  if (onResult) onResult("unavailable");
}

ShareSheet& Current() { return *Slot(); }

std::unique_ptr<ShareSheet> SetCurrent(std::unique_ptr<ShareSheet> sheet) {
  std::unique_ptr<ShareSheet> old = std::move(Slot());
  // Null brings back a desktop sheet, so Current has an object to dereference.
  Slot() = sheet ? std::move(sheet) : std::make_unique<DesktopShareSheet>();
  return old;
}

} // namespace qb::share
