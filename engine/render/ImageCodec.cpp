// Shared file forms of the image encoders.
#include "engine/render/ImageCodec.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qb {

bool ImageCodec::SavePng(const Image& image, const std::string& path) {
  auto bytes = EncodePng(image);
  return bytes && WriteFileAtomically(path, *bytes);
}

bool ImageCodec::SaveJpeg(const Image& image, const std::string& path, int quality) {
  auto bytes = EncodeJpeg(image, quality);
  return bytes && WriteFileAtomically(path, *bytes);
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    log::Error("cannot write {}: {}", temporary, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    log::Error("cannot write {}: {}", temporary, std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    log::Error("cannot rename {} to {}: {}", temporary, path, std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

} // namespace qb
