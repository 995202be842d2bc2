// SDL_image codec.
#include "engine/platform/sdl/SdlImageCodec.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

namespace qb {

namespace {

// An SDL_RWops that appends everything written to a byte vector.
SDL_RWops* VectorWriter(std::vector<std::uint8_t>& out) {
  SDL_RWops* ops = SDL_AllocRW();
  if (ops == nullptr) return nullptr;
  ops->type = SDL_RWOPS_UNKNOWN;
  // The stream only points at the vector, which must outlive it and stay at the same address.
  ops->hidden.unknown.data1 = &out;
  ops->hidden.unknown.data2 = nullptr; // write position
  ops->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1)->size());
  };
  // The position is kept as an integer inside the data2 pointer. A target before the start is
  // refused and leaves the position alone; one past the end is accepted, and the vector grows only
  // at the next write.
  ops->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
    auto position = static_cast<Sint64>(reinterpret_cast<std::uintptr_t>(self->hidden.unknown.data2));
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? position : static_cast<Sint64>(bytes->size());
    const Sint64 target = base + offset;
    if (target < 0) return -1;
    self->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(target));
    return target;
  };
  ops->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  ops->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
    const auto position = reinterpret_cast<std::uintptr_t>(self->hidden.unknown.data2);
    const std::size_t length = size * count;
    // Writes overwrite in place and grow the vector only as needed: with 8 bytes held and the
    // position at 4, writing 6 bytes resizes to 10 and replaces bytes 4 to 7. A gap left by a seek
    // past the end is filled with zeros.
    if (bytes->size() < position + length) bytes->resize(position + length);
    std::memcpy(bytes->data() + position, data, length);
    self->hidden.unknown.data2 = reinterpret_cast<void*>(position + length);
    return count;
  };
  ops->close = [](SDL_RWops* self) -> int {
    // Frees the stream alone; the bytes stay with the caller.
    SDL_FreeRW(self);
    return 0;
  };
  return ops;
}

// The surface borrows the image's pixels without copying, so the image must outlive it.
// SDL_FreeSurface leaves such pixels alone.
SDL_Surface* WrapImage(const Image& image) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Data()), image.Width(), image.Height(),
                                            32, image.Pitch(), SDL_PIXELFORMAT_RGBA32);
}

// Encodes `image` with `save` (an SDL_image writer that closes its stream and answers 0 on success).
template <class Save>
std::optional<std::vector<std::uint8_t>> Encode(const Image& image, const char* format, Save save) {
  if (image.Empty()) {
    log::Error("{}: empty image", format);
    return std::nullopt;
  }
  SDL_Surface* surface = WrapImage(image);
  std::vector<std::uint8_t> bytes;
  SDL_RWops* out = surface ? VectorWriter(bytes) : nullptr;
  if (out == nullptr && surface != nullptr) log::Error("{}: {}", format, SDL_GetError());
  // The writer closes `out`, so it is not closed again here. The surface is freed only after
  // saving has read from it.
  const bool ok = out != nullptr && save(surface, out) == 0;
  SDL_FreeSurface(surface);
  if (!ok || bytes.empty()) {
    log::Error("{} encoding failed: {}", format, IMG_GetError());
    return std::nullopt;
  }
  return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> SdlImageCodec::EncodePng(const Image& image) {
  return Encode(image, "PNG", [](SDL_Surface* surface, SDL_RWops* out) { return IMG_SavePNG_RW(surface, out, 1); });
}

std::optional<std::vector<std::uint8_t>> SdlImageCodec::EncodeJpeg(const Image& image, int quality) {
  // Out-of-range qualities are pulled in, so 150 encodes as 100.
  quality = std::clamp(quality, 0, 100);
  return Encode(image, "JPEG", [quality](SDL_Surface* surface, SDL_RWops* out) {
    return IMG_SaveJPG_RW(surface, out, 1, quality);
  });
}

std::optional<Image> SdlImageCodec::Decode(std::span<const std::uint8_t> bytes) {
  // SDL_RWFromConstMem takes its size as an int, so a longer span is turned away before the cast
  // could change its length.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    log::Error("image decoding: no bytes");
    return std::nullopt;
  }
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The final 1 makes SDL_image close the stream on success and on failure. `bytes` is read in
  // place and must stay valid until this returns.
  SDL_Surface* loaded = in ? IMG_Load_RW(in, 1) : nullptr;
  if (loaded == nullptr) {
    log::Error("image decoding failed: {}", IMG_GetError());
    return std::nullopt;
  }
  // Files load in varying pixel formats, palettes included; converting gives the four-byte layout
  // the row copy below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) {
    log::Error("image decoding failed: {}", SDL_GetError());
    return std::nullopt;
  }
  Image image(rgba->w, rgba->h);
  // Copied row by row, because the surface may pad its rows and its pitch can differ from the
  // image's.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.Data() + static_cast<std::size_t>(y) * image.Pitch(),
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                static_cast<std::size_t>(image.Pitch()));
  SDL_FreeSurface(rgba);
  return image;
}

} // namespace qb
