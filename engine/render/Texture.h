// A picture on the render device: made from pixels, or a render target that drawing can go into. Textures are
// shared (sprites, raw images and pools hold them); one outliving its device becomes inert and draws nothing.
// Each has a serial unique over the process's life (a later texture may reuse an address, never a serial) and a
// content version the device bumps whenever its pixels change, so a retained draw command can tell it would
// still draw the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qb {

class Texture : public std::enable_shared_from_this<Texture> {
public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool IsRenderTarget() const = 0;

  std::uint64_t Serial() const { return serial_; }
  std::uint64_t ContentVersion() const { return contentVersion_; }
  void ContentChanged() { ++contentVersion_; }

private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  std::uint64_t serial_ = NextSerial();
  std::uint64_t contentVersion_ = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

} // namespace qb
