// Drawing chunks: the quantisation and byte vectors, the capture cut rule, and chunks from peers that lie.
#include "game/LineRendererPool.h"
#include "game/PaintData.h"
#include "platform/base64/Base64.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qb {
namespace {

// The tests build strokes, cut them into PaintData chunks, and follow the bytes out and back.
// CutIntoChunks packs several strokes into a chunk, ToJson gives its bytes as Base64, FromJson
// reads them and SetLine writes the strokes into line renderers the caller supplies. One chunk is
// a 4-byte line count, a 10-byte record per stroke and 2 bytes per point, which is where the
// expected sizes come from. Damaged chunks may be refused at either FromJson or SetLine, and the
// pool that lends out line renderers is tested last.
LineRenderer Line(int points, float width = 0.05f, Color color = Color::Black()) {
  LineRenderer line;
  for (int i = 0; i < points; ++i) line.AddPosition({-4 + 8.0f * static_cast<float>(i % 97) / 97, 0.5f, 0});
  line.SetWidth(width);
  line.SetColor(color);
  return line;
}

std::vector<std::uint8_t> Bytes(const PaintData& data) {
  std::vector<std::uint8_t> out;
  data.Encode(out);
  return out;
}

TEST(PaintData, QuantisesPointsWidthsAndChannelsInSinglePrecision) {
  struct Point {
    float v;
    std::uint8_t q;
  };
  // The expected values fit (v + 5) * 25.5 with the fraction dropped: 0 gives 127.5 and so 127,
  // and 2.5 gives 191.25 and so 191. Input 5 must give 254, where exact arithmetic would give 255.
  // Values beyond the range clamp, and NaN needs its own answer because converting it to an
  // integer is undefined.
  for (const Point& p : {Point{0, 127}, Point{1, 153}, Point{-1, 102}, Point{2.5f, 191}, Point{-5, 0}, Point{-7, 0},
                         Point{5, 254}, Point{9, 255}, Point{NAN, 0}})
    EXPECT_EQ(CompressedCoordinate::Quantise(p.v), p.q) << p.v;
  // 127 * 10 / 255 - 5 is -0.0196, so a point at 0 does not come back as exactly 0.
  EXPECT_NEAR(CompressedCoordinate::Restore(127), -0.0196f, 1e-4f);
  EXPECT_NEAR(CompressedCoordinate::Restore(254), 4.9608f, 1e-4f);
  EXPECT_EQ(CompressedCoordinate::Restore(255), 5.0f);

  struct Width {
    float w;
    std::uint8_t stored;
  };
  // Widths are stored in hundredths, with ties going to the even number (12.5 to 12, 1.5 to 2),
  // and held within 1 to 200. The lower limit keeps a very thin stroke, such as 0.004, from being
  // stored as width 0.
  for (const Width& w : {Width{0.125f, 12}, Width{0.015f, 2}, Width{0.004f, 1}, Width{0.05f, 5}, Width{2.5f, 200},
                         Width{3.0f, 200}, Width{NAN, 1}})
    EXPECT_EQ(LineData::EncodeWidth(w.w), w.stored) << w.w;
  // Channels drop the fraction, unlike widths: 0.5 * 255 is 127.5 and is stored as 127.
  EXPECT_EQ(LineData::EncodeChannel(0.5f), 127);
  EXPECT_EQ(LineData::EncodeChannel(1.0f), 255);
  EXPECT_EQ(LineData::EncodeChannel(-3.0f), 0);
  LineData line;
  line.width = 12;
  line.colorR = 127;
  EXPECT_FLOAT_EQ(line.WidthFloat(), 0.12f);
  EXPECT_NEAR(line.LineColor().r, 0.498f, 1e-3f);
  EXPECT_EQ(line.LineColor().a, 1.0f);
}

TEST(PaintData, EncodesTheReferenceStrokeByteForByteAndDecodesItBack) {
  static const Material pen("pen", Shading::Normal);
  LineMaterialTable table;
  table.lineMaterials = {&Material::Default(), &pen};
  table.MakeSureLineDictIsReady();
  LineRenderer line;
  line.sharedMaterial = &pen;
  line.SetWidth(0.05f);
  line.SetColor({1, 0.5f, 0, 0.5f});
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, -1, 0}, Vector3{2, 0.5f, 0}}) line.AddPosition(p);
  const LineRenderer* lines[] = {&line};
  std::vector<PaintData> chunks;
  CutIntoChunks(table, lines, chunks);
  ASSERT_EQ(chunks.size(), 1u);
  // The line count 1 comes first, low byte first. The stroke record starts with material index 1
  // (pen is second in the table), width 5 and colour FF 7F 00, and ends with the point count 03
  // 00. Then come the x, y pairs: (1, -1) is 99 66 and (2, 0.5) is B2 8C. Neither z nor the alpha
  // of 0.5 is carried.
  const std::vector<std::uint8_t> expected{0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0xFF, 0x7F, 0x00, 0x00,
                                           0x00, 0x00, 0x03, 0x00, 0x7F, 0x7F, 0x99, 0x66, 0xB2, 0x8C};
  EXPECT_EQ(Bytes(chunks[0]), expected);
  EXPECT_EQ(chunks[0].ToJson(), base64::Encode(expected));

  PaintData back;
  ASSERT_TRUE(back.FromJson(chunks[0].ToJson()));
  LineRenderer replay;
  LineRenderer* targets[] = {&replay};
  ASSERT_TRUE(back.SetLine(table, targets));
  EXPECT_EQ(replay.sharedMaterial, &pen);
  EXPECT_FLOAT_EQ(replay.startWidth, 0.05f);
  EXPECT_EQ(replay.startColor.a, 1.0f) << "strokes replay opaque";
  ASSERT_EQ(replay.PositionCount(), 3);
  // One quantisation step is 10 / 255, about 0.0392, so 0.04 allows an error of one step.
  EXPECT_NEAR(replay.GetPosition(1).x, 1.0f, 0.04f);
  EXPECT_NEAR(replay.GetPosition(1).y, -1.0f, 0.04f);

  // A list of the wrong size changes nothing.
  test::CapturingLogSink log;
  LineRenderer untouched = Line(2);
  LineRenderer* two[] = {&replay, &untouched};
  EXPECT_FALSE(back.SetLine(table, two));
  EXPECT_TRUE(log.Contains("LineRenderer数量和LineData数量不一致"));
  EXPECT_EQ(untouched.PositionCount(), 2);
}

TEST(PaintData, CutsChunksAfterTheStrokeThatPassesFiveHundredBytes) {
  struct Case {
    const char* name;
    std::vector<int> points;
    std::vector<std::size_t> chunkBytes;
  };
  // A stroke of two or more points adds 10 + 2n to an estimate that leaves out the 4-byte header,
  // and the chunk closes once the sum is above 500. For 100 and 150 points that is 210 + 310 =
  // 520, so the chunk has 524 bytes and the 60-point stroke starts the next, 4 + 10 + 120 = 134.
  // Strokes of 200 and 40 points make 410 + 90 = 500 and stay open. A single point adds nothing,
  // yet its 12 bytes are in the chunk that carries it.
  const std::vector<Case> cases{
      {"worked example", {100, 150, 60}, {524, 134}},
      {"exactly 500 stays whole", {200, 40}, {4 + 20 + 480}},
      {"502 closes", {200, 41, 5}, {4 + 20 + 482, 4 + 10 + 10}},
      {"one long stroke", {300}, {614}},
      {"single points ride in a later chunk", {1, 1, 250}, {4 + 30 + 504}},
      {"single points after the last cut form no chunk", {250, 1, 1}, {4 + 10 + 500}},
      {"no stroke of two points gives nothing", {1, 1, 0}, {}},
  };
  LineMaterialTable table;
  table.lineMaterials = {&Material::Default()};
  table.MakeSureLineDictIsReady();
  for (const Case& c : cases) {
    std::vector<LineRenderer> lines;
    for (int n : c.points) lines.push_back(Line(n));
    std::vector<const LineRenderer*> view;
    for (const auto& line : lines) view.push_back(&line);
    std::vector<PaintData> chunks;
    CutIntoChunks(table, view, chunks);
    std::vector<std::size_t> sizes;
    for (const auto& chunk : chunks) sizes.push_back(Bytes(chunk).size());
    EXPECT_EQ(sizes, c.chunkBytes) << c.name;
  }
}

TEST(PaintData, CaptureNeverOverflowsTheBufferOrASixteenBitField) {
  LineMaterialTable table;
  table.MakeSureLineDictIsReady();
  std::vector<LineRenderer> lines;
  lines.push_back(Line(70'000));             // longer than a 16-bit count
  for (int i = 0; i < 6'000; ++i) lines.push_back(Line(1)); // single points add nothing to the estimate
  // Single points alone form no chunk, so this longer stroke is what gets the 6,000 before it
  // sent.
  lines.push_back(Line(3));
  std::vector<const LineRenderer*> view;
  for (const auto& line : lines) view.push_back(&line);
  std::vector<PaintData> chunks;
  CutIntoChunks(table, view, chunks);
  std::size_t points = 0;
  for (const PaintData& chunk : chunks) {
    const std::vector<std::uint8_t> bytes = Bytes(chunk);
    EXPECT_LE(bytes.size(), PaintData::kByteBufferSize);
    for (const LineData& line : chunk.lineData) {
      // The sum is taken in 64 bits so that it cannot wrap and hide a run that ends past the
      // points.
      EXPECT_LE(std::uint64_t{line.startIndex} + line.count, chunk.positions.size());
      points += line.count;
    }
    PaintData back;
    ASSERT_TRUE(back.FromJson(chunk.ToJson()));
    EXPECT_EQ(Bytes(back), bytes);
  }
  // The long stroke travels as runs that share their joining points; every other point travels once.
  EXPECT_EQ(points, 70'000u + 2 + 6'000u + 3);
}

TEST(PaintData, ChunksThatLieAreDroppedWithAReasonAndLeaveNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const auto b64 = [](std::vector<std::uint8_t> bytes) { return base64::Encode(bytes); };
  // The last row claims 2147483647 strokes with 3 bytes left. Ten bytes for each does not fit 32
  // bits, so a wrapped product could slip past the length check.
  const std::vector<Case> cases{
      {"not Base64", "@@@@", "invalid Base64"},
      {"too short", b64({1, 0}), "fewer than 4 bytes"},
      {"negative count", b64({0xFF, 0xFF, 0xFF, 0xFF}), "negative line count"},
      {"table past the end", b64({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}), "line table longer"},
  };
  for (const Case& c : cases) {
    test::CapturingLogSink log;
    PaintData data;
    // Old content is put in first, to show that a failed read clears the object and does not
    // merely leave it alone.
    data.lineData.resize(2);
    EXPECT_FALSE(data.FromJson(c.text)) << c.name;
    EXPECT_EQ(data.GetRequiredLineCount(), 0) << c.name;
    EXPECT_TRUE(data.positions.empty()) << c.name;
    EXPECT_TRUE(log.Contains(c.reason)) << c.name;
  }
  // A stroke whose points lie outside the chunk: the strokes before it are set, the rest is left.
  PaintData data;
  // Two strokes share one point, (7, 7). The first claims 1 point and fits; the second claims
  // 65535. FromJson accepts this, as the table itself is complete, and the range is checked stroke
  // by stroke in SetLine.
  ASSERT_TRUE(data.FromJson(b64({2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 7, 7})));
  EXPECT_EQ(data.positions.size(), 1u);
  LineRenderer a, b;
  LineRenderer* targets[] = {&a, &b};
  test::CapturingLogSink log;
  EXPECT_FALSE(data.SetLine(LineMaterialTable{}, targets));
  EXPECT_EQ(a.PositionCount(), 1);
  EXPECT_EQ(b.PositionCount(), 0);
  // An empty text is an empty chunk, not an error; an odd trailing byte is ignored.
  EXPECT_TRUE(data.FromJson(""));
  EXPECT_EQ(data.GetRequiredLineCount(), 0);
  // With no strokes, the bytes 1 and 2 form a point and 3 is left over.
  ASSERT_TRUE(data.FromJson(b64({0, 0, 0, 0, 1, 2, 3})));
  EXPECT_EQ(data.positions.size(), 1u);
}

// Releasing a line twice must list it as idle once, or two later Get calls could hand out the same
// line.
TEST(LineRendererPool, ReusesIdleLinesAndIgnoresLinesItDidNotHandOut) {
  LineRendererPool pool;
  pool.lineTemplate.SetWidth(0.3f);
  LineRenderer* first = pool.Get();
  LineRenderer* second = pool.Get();
  EXPECT_FLOAT_EQ(first->startWidth, 0.3f);
  LineRenderer stranger;
  pool.Release(&stranger);
  pool.Release(first);
  pool.Release(first);
  EXPECT_EQ(pool.IdleCount(), 1u);
  EXPECT_EQ(pool.Get(), first);
  // Clear takes back lines still handed out, here both, so the pointers stay in the pool and
  // become idle.
  pool.Clear();
  EXPECT_EQ(pool.InUseCount(), 0u);
  EXPECT_EQ(pool.IdleCount(), 2u);
  (void)second;
}

} // namespace
} // namespace qb
