// Glyph pictures of every font of a provider, packed into shared atlas pages: textures of the render device, white
// with the glyph's coverage in alpha, so glyph quads take their colour from the vertex colour. Pages are made as
// glyphs arrive and grow: the first is small and each next one has twice the side of the last, up to kMaxPageSize
// (a glyph larger than that gets a page of its own size), so fonts that show a few glyphs do not take a large
// texture each. Glyphs are packed on shelves (rows of glyphs of about one height) in the pages. A placed glyph never
// moves: its texture and region stay valid for the atlas's lifetime. Main thread only (it uploads to the device).
#pragma once

#include "engine/render/RectF.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qb {

class GlyphAtlas {
public:
  static constexpr int kFirstPageSize = 256;
  static constexpr int kMaxPageSize = 1024;

  struct Region {
    const Texture* texture = nullptr;
    // Normalised region of the page.
    RectF uv;
  };

  explicit GlyphAtlas(RenderDevice& device) : device_(device) {}
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Copies a width x height coverage bitmap (rows top to bottom) into a page; nullopt when the device cannot make a
  // page for it.
  std::optional<Region> Add(int width, int height, std::span<const std::uint8_t> coverage);

  std::size_t PageCount() const { return pages_.size(); }
  // The side of a page in pixels.
  int PageSize(std::size_t page) const { return pages_[page].size; }

private:
  struct Shelf {
    int y = 0;
    int height = 0;
    int cursorX = 0;
  };
  struct Page {
    TexturePtr texture;
    int size = 0;
    std::vector<Shelf> shelves;
    // Where the next shelf starts.
    int nextShelfY = 0;
  };
  // A place for a width x height box (padding included): an open shelf of a fitting height, else a new shelf, else
  // a new page. Null page when no page can be made.
  Page* Place(int width, int height, int& x, int& y);
  Page* NewPage(int width, int height);

  RenderDevice& device_;
  std::vector<Page> pages_;
  // The upload buffer, kept so glyphs after the first take no allocation for it.
  std::vector<std::uint8_t> rgba_;
};

} // namespace qb
