// Shelf packing of glyphs into growing atlas pages.
#include "engine/render/GlyphAtlas.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb {

namespace {

// Transparent pixels between glyphs, so linear sampling at a glyph's edge does not pick up its neighbour.
constexpr int kPadding = 1;

// A shelf takes glyphs up to a quarter (and two pixels) shorter than itself: glyphs of one font size share shelves,
// and a short glyph (a dot, a dash) does not waste a tall shelf's height.
bool FitsShelf(int shelfHeight, int height) { return height <= shelfHeight && shelfHeight <= height + height / 4 + 2; }

} // namespace

std::optional<GlyphAtlas::Region> GlyphAtlas::Add(int width, int height, std::span<const std::uint8_t> coverage) {
  if (width <= 0 || height <= 0 || coverage.size() < static_cast<std::size_t>(width) * height) return std::nullopt;
  int x = 0;
  int y = 0;
  Page* page = Place(width + kPadding, height + kPadding, x, y);
  if (page == nullptr) return std::nullopt;
  rgba_.assign(static_cast<std::size_t>(width) * height * 4, 255);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) rgba_[i * 4 + 3] = coverage[i];
  device_.UpdateTexture(*page->texture, x, y, width, height, rgba_.data(), width * 4);
  const auto side = static_cast<float>(page->size);
  return Region{page->texture.get(),
                {static_cast<float>(x) / side, static_cast<float>(y) / side, static_cast<float>(width) / side,
                 static_cast<float>(height) / side}};
}

GlyphAtlas::Page* GlyphAtlas::Place(int width, int height, int& x, int& y) {
  // The best fitting open shelf of any page.
  Page* bestPage = nullptr;
  Shelf* best = nullptr;
  for (Page& page : pages_) {
    for (Shelf& shelf : page.shelves) {
      if (!FitsShelf(shelf.height, height) || shelf.cursorX + width > page.size) continue;
      if (best == nullptr || shelf.height < best->height) {
        bestPage = &page;
        best = &shelf;
      }
    }
  }
  if (best != nullptr) {
    x = best->cursorX;
    y = best->y;
    best->cursorX += width;
    return bestPage;
  }
  // A new shelf in the first page with room for it, else in a new page.
  Page* page = nullptr;
  for (Page& candidate : pages_) {
    if (candidate.nextShelfY + height <= candidate.size && width <= candidate.size) {
      page = &candidate;
      break;
    }
  }
  if (page == nullptr) page = NewPage(width, height);
  if (page == nullptr) return nullptr;
  page->shelves.push_back(Shelf{page->nextShelfY, height, width});
  page->nextShelfY += height;
  x = 0;
  y = page->shelves.back().y;
  return page;
}

GlyphAtlas::Page* GlyphAtlas::NewPage(int width, int height) {
  int size = pages_.empty() ? kFirstPageSize : std::min(pages_.back().size * 2, kMaxPageSize);
  while (size < width || size < height) size *= 2;
  // Transparent white: only the alpha of a glyph's pixels is its own.
  TexturePtr texture = device_.CreateTexture(Image(size, size, Rgba8{255, 255, 255, 0}), TextureFilter::Linear);
  if (!texture) {
    log::Error("glyph atlas: cannot make a {0}x{0} page", size);
    return nullptr;
  }
  pages_.push_back(Page{std::move(texture), size, {}, 0});
  return &pages_.back();
}

} // namespace qb
