// Base64 round trips (RFC 4648 vectors) and the refusals of the strict decoder.
#include "platform/base64/Base64.h"

#include <gtest/gtest.h>

namespace qb::base64 {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors) {
  // The last row gives its length explicitly because its third byte is zero, and building the
  // string from the bare literal would stop there.
  const std::pair<std::string, std::string> rows[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
                                                      {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                      {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [plain, encoded] : rows) {
    EXPECT_EQ(Encode(plain), encoded);
    std::vector<std::uint8_t> out;
    std::string error;
    ASSERT_TRUE(Decode(encoded, out, error)) << encoded << ": " << error;
    EXPECT_EQ(AsText(out), plain);
  }
}

TEST(Base64Test, RefusesMalformedTextWithAnEmptyResult) {
  // The rows cover missing, surplus and misplaced padding, a newline and a space, the "-" of the
  // URL-safe alphabet, and text that goes on after its padding.
  const char* rows[] = {"Zg=",  "Zg", "Z===", "Zm9v\n", "Zm 9v", "Zm9-", "Z=g=", "=Zg=", "Zg==Zg==", "Zm9v===="};
  for (const char* text : rows) {
    // Starts with bytes in it, so the empty check fails if a refusal leaves the old contents
    // behind.
    std::vector<std::uint8_t> out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(Decode(text, out, error)) << text;
    EXPECT_TRUE(out.empty()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(Base64Test, DecodeReusesTheBufferWithoutStaleBytes) {
  std::vector<std::uint8_t> out;
  std::string error;
  // Six bytes are decoded first, then one into the same vector. Leftovers would show up as text
  // after the "f".
  ASSERT_TRUE(Decode("Zm9vYmFy", out, error));
  ASSERT_TRUE(Decode("Zg==", out, error));
  EXPECT_EQ(AsText(out), "f");
}

} // namespace
} // namespace qb::base64
