// Frame cutting and per-frame packing of the room-server transport, on in-memory byte streams.
#include "room/FrameCutter.h"
#include "room/FramePacker.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace qb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks FrameCutter and FramePacker on hand-built bytes and then against each other. A frame is a
// little-endian payload length, a little-endian message id and the payload; the length counts the
// payload alone. A message, as queued or delivered, is the same thing without the four length
// bytes: Frame() builds the first form, MessageOf() the second. The table cases feed a stream in
// chosen read sizes, or drain a MessageQueue through Pack and cut the result again to show that
// order survives. The queue itself is compared with a plain deque.
Bytes Frame(std::uint32_t id, const std::string& payload) {
  Bytes out(8 + payload.size());
  WriteUInt32Le(out.data(), static_cast<std::uint32_t>(payload.size()));
  WriteUInt32Le(out.data() + 4, id);
  std::copy(payload.begin(), payload.end(), out.begin() + 8);
  return out;
}

// A payload of 100 makes 104 bytes here and 108 once Pack has put the length in front.
Bytes MessageOf(std::uint32_t id, std::size_t payloadSize) {
  Bytes m(4 + payloadSize, 'x');
  WriteUInt32Le(m.data(), id);
  return m;
}

struct CutCase {
  const char* name;
  std::vector<Bytes> frames;                    // concatenated into the stream
  std::vector<std::size_t> chunks;              // sizes of the reads; the rest arrives in one final read
  std::vector<std::size_t> deliveredAfterChunk; // messages delivered after each read (cumulative)
};

class FrameCutterTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(FrameCutterTest, DeliversWholeFramesInOrder) {
  const CutCase& c = GetParam();
  Bytes stream;
  for (const Bytes& f : c.frames) stream.insert(stream.end(), f.begin(), f.end());
  std::vector<std::size_t> chunks = c.chunks;
  std::size_t used = std::accumulate(chunks.begin(), chunks.end(), std::size_t{0});
  // Without listed chunks the whole stream becomes one read, as in SeveralInOneRead.
  if (used < stream.size()) chunks.push_back(stream.size() - used);

  FrameCutter cutter;
  std::vector<Bytes> delivered;
  std::size_t at = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // Asked for again before each read, because the new bytes must start where this span starts;
    // Cut is then told only how many arrived.
    auto space = cutter.FreeSpace();
    ASSERT_GE(space.size(), chunks[i]);
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), chunks[i], space.begin());
    at += chunks[i];
    ASSERT_EQ(cutter.Cut(chunks[i], [&](auto m) { delivered.emplace_back(m.begin(), m.end()); }),
              FrameCutter::Result::Ok);
    // A case may list fewer counts than it has reads; the final contents are still checked below.
    if (i < c.deliveredAfterChunk.size()) {
      EXPECT_EQ(delivered.size(), c.deliveredAfterChunk[i]) << "after read " << i;
    }
  }
  ASSERT_EQ(delivered.size(), c.frames.size());
  // Skips the four length bytes, which the cutter consumes and does not deliver.
  for (std::size_t i = 0; i < delivered.size(); ++i)
    EXPECT_EQ(delivered[i], Bytes(c.frames[i].begin() + 4, c.frames[i].end())) << "message " << i;
  EXPECT_EQ(cutter.BufferedSize(), 0);
}

// In the first case 3 bytes do not even complete the length, 9 bytes hold the header and one
// payload byte, and the rest completes the frame, hence {0, 0, 1}. In PartialFrameStartsMidRead,
// 12 bytes are one empty frame of 8 plus half the next header, so one message is out after the
// first read.
INSTANTIATE_TEST_SUITE_P(
    Streams, FrameCutterTest,
    ::testing::Values(
        CutCase{"InPieces3Then6ThenRest", {Frame(39, R"({"JoinPlayerId":"a"})")}, {3, 6}, {0, 0, 1}},
        CutCase{"SeveralInOneRead", {Frame(4, ""), Frame(61, R"({"ChatMsg":"你好"})"), Frame(95, "{}")}, {}, {3}},
        CutCase{"HeaderCompletePayloadLater", {Frame(52, R"({"RoomInfo":{}})")}, {8}, {0, 1}},
        CutCase{"PartialFrameStartsMidRead", {Frame(4, ""), Frame(95, R"({"Stage":3})")}, {12}, {1, 2}},
        CutCase{"EmptyPayloadExactly8", {Frame(3, "")}, {4, 4}, {0, 1}},
        CutCase{"LargestPayload", {Frame(95, std::string(FrameCutter::MaxReceivedPayload, 'p'))}, {1000}, {0, 1}},
        CutCase{"ByteByByte", {Frame(5, R"({"RawMessage":"m"})"), Frame(4, "")}, std::vector<std::size_t>(31, 1), {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct BadLength {
  const char* name;
  // Signed so that negative lengths can be listed; -1 goes into the header as four 0xFF bytes.
  std::int32_t length;
};
class FrameCutterErrorTest : public ::testing::TestWithParam<BadLength> {};

// Only the header of the bad frame is in the stream, so the error has to come from the length
// itself, without waiting for a payload. The intact empty frame before it must still be delivered.
TEST_P(FrameCutterErrorTest, LengthOutOfRangeIsAFramingErrorAfterEarlierFrames) {
  Bytes stream = Frame(4, "");
  Bytes bad(8);
  WriteUInt32Le(bad.data(), static_cast<std::uint32_t>(GetParam().length));
  WriteUInt32Le(bad.data() + 4, 95);
  stream.insert(stream.end(), bad.begin(), bad.end());
  FrameCutter cutter;
  int delivered = 0;
  EXPECT_EQ(cutter.Feed(stream, [&](auto) { ++delivered; }), FrameCutter::Result::FramingError);
  EXPECT_EQ(delivered, 1);
}

// MaxReceivedPayload itself passes in LargestPayload above, so OneOverTheBuffer marks the first
// length that is refused.
INSTANTIATE_TEST_SUITE_P(Lengths, FrameCutterErrorTest,
                         ::testing::Values(BadLength{"Minus1", -1}, BadLength{"Seventy000", 70000},
                                           BadLength{"OneOverTheBuffer", FrameCutter::MaxReceivedPayload + 1},
                                           BadLength{"Int32Min", INT32_MIN}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FramePackerTest, HeartbeatIsEightBytes) {
  MessageQueue queue;
  queue.PushBack(MessageOf(3, 0));
  std::vector<std::uint8_t> buffer(FramePacker::MAX_BUFFER_SIZE);
  ASSERT_EQ(FramePacker::Pack(queue, buffer), 8u);
  // Four zero length bytes, then id 3 with its low byte first; an empty payload still costs a full
  // header.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), (Bytes{0, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_TRUE(queue.empty());
}

struct PackCase {
  const char* name;
  std::vector<std::size_t> payloads;
  std::vector<std::size_t> writes; // bytes of each consecutive write until the queue is empty
};
class FramePackerTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(FramePackerTest, WritesTheLongestPrefixThatFits) {
  MessageQueue queue;
  for (std::size_t i = 0; i < GetParam().payloads.size(); ++i)
    queue.PushBack(MessageOf(static_cast<std::uint32_t>(100 + i), GetParam().payloads[i]));
  std::vector<std::uint8_t> buffer(FramePacker::MAX_BUFFER_SIZE);
  std::vector<std::size_t> writes;
  // Runs on across the writes, so a message lost or swapped at the boundary between two writes
  // shows up as a wrong id.
  std::uint32_t expectedId = 100;
  while (!queue.empty()) {
    const std::size_t n = FramePacker::Pack(queue, buffer);
    // Also ends the test if Pack makes no progress; otherwise this loop would never finish.
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, FramePacker::MAX_BUFFER_SIZE);
    writes.push_back(n);
    // A new cutter for each write means that no frame may continue from one write into the next.
    FrameCutter cutter; // the packed bytes cut back into the same messages, in order
    // Reads only the low two bytes of the id, enough for ids that count up from 100.
    ASSERT_EQ(cutter.Feed(std::span(buffer.data(), n),
                          [&](auto m) { EXPECT_EQ(m[0] | m[1] << 8, static_cast<int>(expectedId++)); }),
              FrameCutter::Result::Ok);
  }
  EXPECT_EQ(writes, GetParam().writes);
}

// Each message costs its payload plus 8. 40008 + 30008 = 70016 is too much for one write, so the
// second message waits. In the last case 65518 + 8 + 8 = 65534 fills the first write and the third
// message, 8 bytes, goes alone.
INSTANTIATE_TEST_SUITE_P(
    Queues, FramePackerTest,
    ::testing::Values(PackCase{"FortyAndThirtyThousandInTwoWrites", {40000, 30000}, {40008, 30008}},
                      PackCase{"ThreeSmallInOne", {100, 100, 100}, {324}},
                      PackCase{"LargestPayloadAlone", {FramePacker::MaxSentPayload, 0}, {65534, 8}},
                      PackCase{"ExactlyFillingTo65534", {65526 - 8, 0, 0}, {65534, 8}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The send queue is a ring of slots that keep their memory: against a plain deque, through growth, wrap-around,
// pushes at the front and slots reused for shorter messages, it holds the same messages in the same order; so too
// when its slots were prepared first, or are prepared while it holds messages across the ring's end.
TEST(MessageQueueTest, KeepsOrderThroughGrowthWrapAndReuse) {
  // The queue holds at most 15 messages, reached when 19 is pushed. Message 1 is by far the
  // longest, so a reused slot that kept its old length or bytes would differ from the model. Pops
  // ignore the id and payload columns.
  const struct Step {
    char op; // 'b' push back, 'f' push front, 'p' pop front
    std::uint32_t id;
    std::size_t payload;
  } steps[] = {
      {'b', 1, 5000}, {'b', 2, 3},  {'f', 3, 0},  {'p', 0, 0},  {'b', 4, 7},  {'b', 5, 1},  {'b', 6, 2},
      {'b', 7, 0},    {'b', 8, 9},  {'p', 0, 0},  {'p', 0, 0},  {'b', 9, 1},  {'b', 10, 4}, {'b', 11, 0},
      {'f', 12, 2},   {'b', 13, 6}, {'b', 14, 0}, {'b', 15, 3}, {'f', 16, 1}, {'p', 0, 0},  {'b', 17, 2},
      {'b', 18, 0},   {'b', 19, 8}, {'p', 0, 0},  {'p', 0, 0},  {'p', 0, 0},  {'b', 20, 0}, {'f', 21, 4},
  };
  enum class Prepared { Never, First, Midway };
  for (const Prepared prepared : {Prepared::Never, Prepared::First, Prepared::Midway}) {
    SCOPED_TRACE(static_cast<int>(prepared));
    MessageQueue queue;
    if (prepared == Prepared::First) queue.Prepare(16, 512);
    std::deque<Bytes> model;
    for (const Step& step : steps) {
      // Id 13 occurs once, so this runs a single time, while nine messages are queued.
      if (prepared == Prepared::Midway && step.id == 13) queue.Prepare(40, 64);
      if (step.op == 'p') {
        queue.PopFront();
        model.pop_front();
      } else if (step.op == 'f') {
        queue.PushFront(MessageOf(step.id, step.payload));
        model.push_front(MessageOf(step.id, step.payload));
      } else {
        queue.PushBack(MessageOf(step.id, step.payload));
        model.push_back(MessageOf(step.id, step.payload));
      }
      ASSERT_EQ(queue.size(), model.size());
      // Compares the full contents after each step, so a failure points at the operation that
      // caused it.
      for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(queue[i], model[i]) << "after " << step.id << " at " << i;
    }
    std::size_t seen = 0;
    // Iteration is checked apart from indexing, since it has to follow the ring's wrap by its own
    // path.
    for (const RawMessage& message : queue) EXPECT_EQ(message, model[seen++]);
    EXPECT_EQ(seen, model.size());
    EXPECT_THROW((void)queue.at(model.size()), std::out_of_range);
    queue.Clear();
    EXPECT_TRUE(queue.empty());
  }
}

} // namespace
} // namespace qb
