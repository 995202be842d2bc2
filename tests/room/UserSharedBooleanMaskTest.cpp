// The 64 status flags: exact conversion to and from uint64, and setting one flag leaves the others.
#include "room/UserSharedBooleanMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace qb {
namespace {

// Checks the flag mask as a plain 64-bit number: whole values go in and come back unchanged,
// single flags are set or cleared through Set, and the index operator reads them. Expected results
// are written as integers, so the tests also pin the bit position of each flag they use.
TEST(UserSharedBooleanMask, RoundTripsEveryBitPattern) {
  std::mt19937_64 random(7);
  // The fixed values cover no bits, single bits at both ends, all bits, and all but the low six;
  // the fixed seed makes the random ones repeatable.
  std::vector<std::uint64_t> values = {0, 1, 32, 0x8000000000000000ull, UINT64_MAX, 0xFFFFFFFFFFFFFFC0ull};
  for (int i = 0; i < 1000; ++i) values.push_back(random());
  for (const std::uint64_t v : values) EXPECT_EQ(static_cast<std::uint64_t>(UserSharedBooleanMask(v)), v);
}

struct SetRow {
  std::uint64_t before;
  UserSharedBooleanType type;
  bool value;
  std::uint64_t after;
};

class UserSharedBooleanMaskSet : public testing::TestWithParam<SetRow> {};

TEST_P(UserSharedBooleanMaskSet, ChangesOnlyThatBit) {
  UserSharedBooleanMask mask(GetParam().before);
  mask.Set(GetParam().type, GetParam().value);
  EXPECT_EQ(static_cast<std::uint64_t>(mask), GetParam().after);
  EXPECT_EQ(mask[GetParam().type], GetParam().value);
}

// Setting RoundConfirm, worth 4, turns 1 into 5. The last row sets a flag that is already on,
// which must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, UserSharedBooleanMaskSet,
    testing::Values(SetRow{0, UserSharedBooleanType::BackToRoom, true, 32},
                    SetRow{1, UserSharedBooleanType::RoundConfirm, true, 5},
                    SetRow{5, UserSharedBooleanType::IsReady, false, 4},
                    SetRow{UINT64_MAX, UserSharedBooleanType::WordChosen, false, UINT64_MAX - 2},
                    SetRow{0xF000000000000000ull, UserSharedBooleanType::IsReady, true, 0xF000000000000001ull},
                    SetRow{2, UserSharedBooleanType::WordChosen, true, 2}));

TEST(UserSharedBooleanMask, ReadsEachNamedFlag) {
  // Bits 1, 3 and 5 are on, so neighbouring flags differ and a position that is off by one would
  // show.
  const UserSharedBooleanMask mask(0b101010);
  EXPECT_FALSE(mask[UserSharedBooleanType::IsReady]);
  EXPECT_TRUE(mask[UserSharedBooleanType::WordChosen]);
  EXPECT_FALSE(mask[UserSharedBooleanType::RoundConfirm]);
  EXPECT_TRUE(mask[UserSharedBooleanType::Voted]);
  EXPECT_FALSE(mask[UserSharedBooleanType::IsVoteUp]);
  EXPECT_TRUE(mask[UserSharedBooleanType::BackToRoom]);
}

} // namespace
} // namespace qb
