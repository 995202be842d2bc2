// Shared file forms of the image encoders.
#include "engine/render/ImageCodec.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace qb {

// Saves images by passing the bytes from the subclass's encoder to SaveBytes, which turns a failed
// encode or a failed write into false.
bool ImageCodec::SavePng(const Image& image, const std::string& path) {
  return SaveBytes(path, EncodePng(image));
}

bool ImageCodec::SaveJpeg(const Image& image, const std::string& path, int quality) {
  return SaveBytes(path, EncodeJpeg(image, quality));
}

bool ImageCodec::SaveBytes(const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes) {
  // Returns before any write, so a failed encode leaves an existing file at the path as it was.
  if (!bytes) return false;
  std::string error;
  if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                           error)) {
    log::Error("cannot write {}: {}", path, error);
    return false;
  }
  return true;
}

} // namespace qb
