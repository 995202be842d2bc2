// The platform of runs without a display: no events, nothing presented, URLs and clipboard kept in memory so
// tests can see them.
#pragma once

#include "engine/core/AppPlatform.h"

#include <string>
#include <vector>

namespace qb {

class ManualClock;

class HeadlessPlatform final : public AppPlatform {
public:
  // With a manual clock, waiting moves that clock on instead of sleeping, so paced runs take no real time.
  explicit HeadlessPlatform(ManualClock* clock = nullptr) : clock_(clock) {}

  void PollEvents(Engine&) override {}
  void Present() override { ++presentedFrames; }
  void OpenURL(std::string_view url) override { openedUrls.emplace_back(url); }
  std::string GetClipboardText() override { return clipboard; }
  void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }
  void Wait(double seconds) override;

  std::vector<std::string> openedUrls;
  std::string clipboard;
  int presentedFrames = 0;

private:
  ManualClock* clock_;
};

} // namespace qb
