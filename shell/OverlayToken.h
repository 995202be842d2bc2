// A request for a counted overlay that releases itself: moving it hands the request on, destroying or Release()-ing
// it releases once. Routines hold one so that a routine stopped half-way cannot leak a count.
#pragma once

#include <functional>
#include <utility>

namespace qb {

class OverlayToken {
public:
  OverlayToken() = default;
  explicit OverlayToken(std::function<void()> release) : release_(std::move(release)) {}
  OverlayToken(OverlayToken&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
  OverlayToken& operator=(OverlayToken&& other) noexcept {
    if (this != &other) {
      Release();
      release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
  }
  OverlayToken(const OverlayToken&) = delete;
  OverlayToken& operator=(const OverlayToken&) = delete;
  ~OverlayToken() { Release(); }

  // Releases the request now; later calls (and the destructor) do nothing.
  void Release() {
    if (auto release = std::exchange(release_, nullptr)) release();
  }
  bool Holds() const { return static_cast<bool>(release_); }

private:
  std::function<void()> release_;
};

} // namespace qb
