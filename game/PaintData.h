// A drawing chunk as it travels in "PT" commands and game-state records: a table of strokes (`LineData`, 10 bytes
// each) and the packed points of those strokes (`CompressedCoordinate`, 2 bytes each), sent as Base64 of
//   [line count L: int32 LE] [L x LineData] [P x (x byte, y byte)]
// where P is the number of bytes after the line table divided by 2. Points are drawing units quantised over
// -5 ... +5 in single precision (the build pins float evaluation, so every compiler writes the same bytes).
//
// Chunks come from other players: every count and index is checked against the bytes present before anything is
// read or allocated, and a bad chunk is logged and left empty. Capture never builds a chunk that overflows a
// 16-bit field or the encode buffer, whatever the canvas holds.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

struct CompressedCoordinate {
  std::uint8_t x = 0;
  std::uint8_t y = 0;

  // The float32 step of the quantisation: the single-precision number nearest to 10 / 255.
  static constexpr float divided = 0.039215688f;
  // (v + 5) / divided, truncated, clamped to 0 ... 255 (NaN gives 0).
  static std::uint8_t Quantise(float v);
  // q x divided - 5.
  static float Restore(std::uint8_t q) { return static_cast<float>(q) * divided - 5.0f; }
};

struct LineData {
  std::uint8_t lineType = 0; // index into the line-material table
  std::uint8_t width = 0;    // hundredths of a drawing unit
  std::uint8_t colorR = 0;
  std::uint8_t colorG = 0;
  std::uint8_t colorB = 0;
  std::uint8_t padding = 0;
  std::uint16_t startIndex = 0;
  std::uint16_t count = 0;

  float WidthFloat() const { return static_cast<float>(width) * 0.01f; }
  // Strokes replay opaque: no alpha travels.
  Color LineColor() const {
    return {static_cast<float>(colorR) / 255.0f, static_cast<float>(colorG) / 255.0f,
            static_cast<float>(colorB) / 255.0f, 1.0f};
  }
  // The start width x 100 rounded half to even, then above 200 -> 200 and below 2 -> 1.
  static std::uint8_t EncodeWidth(float width);
  // A colour channel x 255 truncated, its lower 8 bits (channels outside 0 ... 1 are clamped first).
  static std::uint8_t EncodeChannel(float channel);
};

// The ordered stroke materials every client shares (the order is the wire's `lineType`) and the look-up from a
// material to its index. At most 256 entries are addressable.
struct LineMaterialTable {
  std::vector<const Material*> lineMaterials;
  std::unordered_map<const Material*, std::uint8_t> lineDict;

  // Rebuilds `lineDict` from `lineMaterials`.
  void MakeSureLineDictIsReady();
  // The index of a material, 0 when it is not in the table.
  std::uint8_t IndexOf(const Material* material) const;
  // The material of an index, nullptr when the table has none.
  const Material* MaterialAt(std::uint8_t index) const;
};

// A run of one line renderer's points that goes into a chunk as one stroke: capture splits a stroke too long for
// a 16-bit count into several runs, each starting on the previous run's last point.
struct LineSlice {
  const LineRenderer* line = nullptr;
  int first = 0;
  int count = 0;
};

class PaintData {
public:
  static constexpr int sizeOfInt = 4;
  static constexpr int sizeOfLineData = 10;
  static constexpr int sizeOfCoord = 2;
  // The encode buffer's size: a chunk's bytes never exceed it.
  static constexpr std::size_t kByteBufferSize = 65535;
  // The longest run of points one stroke record carries, so that a lone stroke's chunk fits the buffer.
  static constexpr int kMaxSlicePoints = static_cast<int>((kByteBufferSize - sizeOfInt - sizeOfLineData) / sizeOfCoord);

  std::vector<LineData> lineData;
  std::vector<CompressedCoordinate> positions;

  // 0 for a missing line or one of fewer than 2 points, else 10 + 2 x its point count.
  static int EstimateLineDataSize(const LineRenderer* line);
  // Builds the chunk from the runs, in order; each run's count must be at most kMaxSlicePoints and the runs'
  // points together at most 65,535 (capture guarantees both).
  void LoadFromLines(const LineMaterialTable& materialIndices, std::span<const LineSlice> slices);
  int GetRequiredLineCount() const { return static_cast<int>(lineData.size()); }
  // Writes the chunk into exactly GetRequiredLineCount() line renderers: material, widths, colours and points.
  // A list of another size is logged and changes nothing; a stroke whose points lie outside the chunk is logged
  // and ends the writing (the lines set before it stay set). Returns whether every line was set.
  bool SetLine(const LineMaterialTable& materialIndices, std::span<LineRenderer* const> lineRenderers) const;
  // The Base64 wire form.
  std::string ToJson() const;
  // Replaces the chunk with the decoded text; an empty text gives an empty chunk. A text that fails (not Base64,
  // under 4 bytes, a negative count, a line table longer than the bytes) is logged with what failed and a short
  // prefix, and leaves an empty chunk. Warm (capacities kept), decoding allocates nothing.
  bool FromJson(std::string_view text);
  // The chunk's encoded bytes into `out` (cleared first).
  void Encode(std::vector<std::uint8_t>& out) const;
  // Replaces the chunk with raw chunk bytes, checked as FromJson does; `what` names the failure.
  bool Decode(std::span<const std::uint8_t> bytes, std::string_view& what);
  void Dispose();
};

// Cuts strokes into chunks by the capture rule: walking the strokes in order, a chunk closes after the stroke that
// takes its running estimate above 500 bytes; what is left with an estimate above 0 forms the tail chunk. A chunk
// also closes before a run that would take it past the encode buffer or a 16-bit index, and a stroke too long for
// one record is split into runs. Strokes without points are skipped.
void CutIntoChunks(const LineMaterialTable& materialIndices, std::span<const LineRenderer* const> lines,
                   std::vector<PaintData>& buffer);

} // namespace qb
