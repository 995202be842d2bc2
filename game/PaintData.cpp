// Drawing chunks: quantisation, the byte layout, Base64, and the capture cut rule.
#include "game/PaintData.h"

#include "engine/core/Log.h"
#include "game/StageClock.h"
#include "platform/base64/Base64.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Chunk texts are quoted in logs only by a short prefix.
std::string_view Prefix(std::string_view text) { return text.substr(0, std::min<std::size_t>(text.size(), 24)); }

// Assembled from single bytes, low byte first, so neither alignment nor the host's byte order
// matters: bytes 0x2C 0x01 give 300.
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The decoded bytes of the chunk being read; main thread only, like every chunk operation.
std::vector<std::uint8_t>& DecodeScratch() {
  // The static vector keeps its capacity between calls, which lets repeated decoding reuse it. The
  // next FromJson overwrites the contents, so nothing may hold on to them.
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

} // namespace

// Truncation maps a value to the lower edge of its step, so Restore gives back a point up to one
// step (about 0.039) below the original. For example 0 becomes 5 / 0.0392 = 127.49, stored as 127
// and restored as about -0.02.
std::uint8_t CompressedCoordinate::Quantise(float v) {
  const float q = (v + 5.0f) / divided;
  if (!(q >= 0.0f)) return 0; // below the range, or NaN
  // Both limits are tested before the cast, because converting a float that does not fit the
  // integer type is undefined.
  if (q >= 255.0f) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(q));
}

std::uint8_t LineData::EncodeWidth(float width) {
  const float hundredths = width * 100.0f;
  // The negated comparison catches NaN as well as widths of 2 units and more; NaN then takes the
  // thinnest width instead of the widest.
  if (!(hundredths < 200.0f)) return std::isnan(hundredths) ? 1 : 200;
  const float rounded = StageClock::RoundHalfEven(hundredths);
  // Zero and negative widths end here too, so an encoded width is never 0. A width of 0.3 gives
  // 30, which WidthFloat turns back into 0.3.
  if (rounded < 2.0f) return 1;
  return static_cast<std::uint8_t>(static_cast<int>(rounded));
}

std::uint8_t LineData::EncodeChannel(float channel) {
  // NaN is handled apart because std::clamp does not replace it and casting it to int is
  // undefined. A channel of 0.5 gives 127.5, stored as 127.
  const float clamped = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(static_cast<int>(clamped * 255.0f) & 0xFF);
}

void LineMaterialTable::MakeSureLineDictIsReady() {
  lineDict.clear();
  // The cap keeps the cast to one byte from wrapping. As emplace never overwrites, a material
  // listed twice keeps its lowest index. Run this after each change to lineMaterials and before
  // IndexOf, which reads only the dictionary.
  const std::size_t n = std::min<std::size_t>(lineMaterials.size(), 256);
  for (std::size_t i = 0; i < n; ++i) lineDict.emplace(lineMaterials[i], static_cast<std::uint8_t>(i));
}

std::uint8_t LineMaterialTable::IndexOf(const Material* material) const {
  const auto found = lineDict.find(material);
  // An unknown material gets the same answer as the first entry, so its stroke is replayed with
  // that first material.
  return found == lineDict.end() ? 0 : found->second;
}

const Material* LineMaterialTable::MaterialAt(std::uint8_t index) const {
  // The index may come straight from a received chunk, hence the bounds test; SetLine treats
  // nullptr as "leave the material alone".
  return index < lineMaterials.size() ? lineMaterials[index] : nullptr;
}

int PaintData::EstimateLineDataSize(const LineRenderer* line) {
  if (line == nullptr || line->PositionCount() < 2) return 0;
  return sizeOfLineData + sizeOfCoord * line->PositionCount();
}

void PaintData::LoadFromLines(const LineMaterialTable& materialIndices, std::span<const LineSlice> slices) {
  lineData.clear();
  positions.clear();
  std::size_t total = 0;
  // Summing the counts first lets the points be reserved in one step. The max only protects this
  // sum; the copying below needs counts of 0 or more.
  for (const LineSlice& slice : slices) total += static_cast<std::size_t>(std::max(slice.count, 0));
  lineData.reserve(slices.size());
  positions.reserve(total);
  for (const LineSlice& slice : slices) {
    // Each slice must name a line and lie within its points, as neither is tested here. One width
    // and one colour, those of the line's start, stand for the whole stroke.
    const LineRenderer& line = *slice.line;
    LineData record;
    record.lineType = materialIndices.IndexOf(line.sharedMaterial);
    record.width = LineData::EncodeWidth(line.startWidth);
    record.colorR = LineData::EncodeChannel(line.startColor.r);
    record.colorG = LineData::EncodeChannel(line.startColor.g);
    record.colorB = LineData::EncodeChannel(line.startColor.b);
    // Taken before this run's points are appended, so it is the index of its first point: runs of
    // 3 and 5 points start at 0 and 3. The narrowing relies on the limit of 65,535 points.
    record.startIndex = static_cast<std::uint16_t>(positions.size());
    record.count = static_cast<std::uint16_t>(slice.count);
    lineData.push_back(record);
    const auto points = line.Positions().subspan(static_cast<std::size_t>(slice.first),
                                                 static_cast<std::size_t>(slice.count));
    for (const Vector3& p : points)
      positions.push_back({CompressedCoordinate::Quantise(p.x), CompressedCoordinate::Quantise(p.y)});
  }
}

bool PaintData::SetLine(const LineMaterialTable& materialIndices, std::span<LineRenderer* const> lineRenderers) const {
  if (lineRenderers.size() != lineData.size()) {
    log::Error("LineRenderer数量和LineData数量不一致 ({} renderers, {} lines)", lineRenderers.size(), lineData.size());
    return false;
  }
  for (std::size_t i = 0; i < lineData.size(); ++i) {
    const LineData& record = lineData[i];
    // Start plus count can reach 131,070, beyond 16 bits, so the sum is held in a wider type.
    // Decode does not test these ranges; this is where a stroke pointing past the chunk is
    // stopped.
    const std::uint64_t end = std::uint64_t{record.startIndex} + record.count;
    if (end > positions.size()) {
      log::Error("drawing chunk: stroke {} takes points {} ... {} of {}; the rest of the chunk is not drawn", i,
                 record.startIndex, end, positions.size());
      return false;
    }
    LineRenderer& line = *lineRenderers[i];
    if (const Material* material = materialIndices.MaterialAt(record.lineType)) line.sharedMaterial = material;
    line.SetWidth(record.WidthFloat());
    line.SetColor(record.LineColor());
    line.SetPositionCount(record.count);
    for (int k = 0; k < record.count; ++k) {
      const CompressedCoordinate c = positions[record.startIndex + static_cast<std::size_t>(k)];
      line.SetPosition(k, {CompressedCoordinate::Restore(c.x), CompressedCoordinate::Restore(c.y), 0});
    }
  }
  return true;
}

void PaintData::Encode(std::vector<std::uint8_t>& out) const {
  // Sized exactly before any write, so the pointer below ends at the end of the buffer. Two
  // strokes with five points in all take 4 + 20 + 10 = 34 bytes.
  out.resize(static_cast<std::size_t>(sizeOfInt) + sizeOfLineData * lineData.size() + sizeOfCoord * positions.size());
  std::uint8_t* p = out.data();
  const auto count = static_cast<std::uint32_t>(lineData.size());
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(count >> (8 * k));
  p += sizeOfInt;
  for (const LineData& record : lineData) {
    p[0] = record.lineType;
    p[1] = record.width;
    p[2] = record.colorR;
    p[3] = record.colorG;
    p[4] = record.colorB;
    // The padding byte is written as a fixed 0, so equal strokes give equal bytes.
    p[5] = 0;
    WriteU16(p + 6, record.startIndex);
    WriteU16(p + 8, record.count);
    p += sizeOfLineData;
  }
  for (const CompressedCoordinate& c : positions) {
    p[0] = c.x;
    p[1] = c.y;
    p += sizeOfCoord;
  }
}

std::string PaintData::ToJson() const {
  // One buffer shared by every encoding; it grows past the usual 65,535 bytes only for a chunk built by hand.
  static std::vector<std::uint8_t> byteBuffer(kByteBufferSize);
  // Encode resizes the buffer to this chunk's length, so no bytes of an earlier, longer chunk
  // reach the Base64 text.
  Encode(byteBuffer);
  return base64::Encode(byteBuffer);
}

bool PaintData::Decode(std::span<const std::uint8_t> bytes, std::string_view& what) {
  lineData.clear();
  positions.clear();
  if (bytes.size() < static_cast<std::size_t>(sizeOfInt)) {
    what = "fewer than 4 bytes";
    return false;
  }
  const std::int32_t count = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                                       (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                                       (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                                       (static_cast<std::uint32_t>(bytes[3]) << 24));
  if (count < 0) {
    what = "a negative line count";
    return false;
  }
  // Worked out in 64 bits, since the largest count times 10 would overflow 32. The test comes
  // before the resize, so a count cannot claim more memory than the received bytes account for.
  const std::uint64_t tableEnd = std::uint64_t{sizeOfInt} + std::uint64_t{sizeOfLineData} * static_cast<std::uint64_t>(count);
  if (tableEnd > bytes.size()) {
    what = "a line table longer than the chunk";
    return false;
  }
  lineData.resize(static_cast<std::size_t>(count));
  const std::uint8_t* p = bytes.data() + sizeOfInt;
  for (LineData& record : lineData) {
    record.lineType = p[0];
    record.width = p[1];
    record.colorR = p[2];
    record.colorG = p[3];
    record.colorB = p[4];
    record.padding = 0;
    record.startIndex = ReadU16(p + 6);
    record.count = ReadU16(p + 8);
    p += sizeOfLineData;
  }
  // The point count is not sent but derived from what follows the table, and an odd last byte is
  // ignored: 31 bytes with one line leave 17, which makes 8 points.
  const std::size_t pointCount = (bytes.size() - static_cast<std::size_t>(tableEnd)) / sizeOfCoord;
  positions.resize(pointCount);
  for (CompressedCoordinate& c : positions) {
    c.x = p[0];
    c.y = p[1];
    p += sizeOfCoord;
  }
  return true;
}

bool PaintData::FromJson(std::string_view text) {
  // Cleared before anything can fail, so text that is not Base64 also leaves an empty chunk
  // instead of the previous one.
  lineData.clear();
  positions.clear();
  if (text.empty()) return true;
  std::vector<std::uint8_t>& bytes = DecodeScratch();
  std::string error;
  if (!base64::Decode(text, bytes, error)) {
    log::Error("drawing chunk dropped: {} (text starts \"{}\", {} characters)", error, Prefix(text), text.size());
    return false;
  }
  std::string_view what;
  if (!Decode(bytes, what)) {
    log::Error("drawing chunk dropped: {} ({} bytes; text starts \"{}\")", what, bytes.size(), Prefix(text));
    return false;
  }
  return true;
}

void PaintData::Dispose() {
  lineData = {};
  positions = {};
}

void CutIntoChunks(const LineMaterialTable& materialIndices, std::span<const LineRenderer* const> lines,
                   std::vector<PaintData>& buffer) {
  std::vector<LineSlice> slices;
  for (const LineRenderer* line : lines) {
    if (line == nullptr || line->PositionCount() == 0) continue;
    const int n = line->PositionCount();
    // The limit is (65,535 - 4 - 10) / 2 = 32,760 points. A stroke of 40,000 points becomes points
    // 0 to 32,759 and 32,759 to 39,999, that is runs of 32,760 and 7,241.
    if (n <= PaintData::kMaxSlicePoints) {
      slices.push_back({line, 0, n});
      continue;
    }
    // Runs overlap by one point, so the replayed stroke stays joined.
    for (int first = 0; first < n - 1; first += PaintData::kMaxSlicePoints - 1)
      slices.push_back({line, first, std::min(PaintData::kMaxSlicePoints, n - first)});
  }
  // The measure for the 500-byte rule, in which a one-point run counts as nothing.
  const auto estimate = [](const LineSlice& s) {
    return s.count < 2 ? 0 : PaintData::sizeOfLineData + PaintData::sizeOfCoord * s.count;
  };
  // The real size, which does count one-point runs. The buffer limit needs this one, or many
  // single dots could outgrow the buffer unnoticed.
  const auto bytesOf = [](const LineSlice& s) {
    return std::size_t{PaintData::sizeOfLineData} + std::size_t{PaintData::sizeOfCoord} * static_cast<std::size_t>(s.count);
  };
  const auto emit = [&](std::size_t begin, std::size_t end) {
    buffer.emplace_back().LoadFromLines(materialIndices, std::span(slices).subspan(begin, end - begin));
  };
  std::size_t start = 0;
  std::size_t bytes = PaintData::sizeOfInt;
  int running = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    // The test on i avoids emitting an empty chunk; a run alone always fits, at most 4 + 10 +
    // 65,520 = 65,534 bytes. Staying within the buffer also keeps a chunk below 32,768 points, so
    // start indices fit 16 bits.
    if (i > start && bytes + bytesOf(slices[i]) > PaintData::kByteBufferSize) {
      emit(start, i);
      start = i;
      bytes = PaintData::sizeOfInt;
      running = 0;
    }
    bytes += bytesOf(slices[i]);
    running += estimate(slices[i]);
    // The stroke that crosses the mark belongs to the chunk being closed. A lone stroke of 245
    // points makes exactly 500 and leaves the chunk open; one of 246 makes 502 and closes it.
    if (running > 500) {
      emit(start, i + 1);
      start = i + 1;
      bytes = PaintData::sizeOfInt;
      running = 0;
    }
  }
  // An estimate of 0 means that nothing is left or only one-point runs are, and those are not
  // sent. One-point runs that share a chunk with a longer run do travel.
  if (running > 0) emit(start, slices.size());
}

} // namespace qb
