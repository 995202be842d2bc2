// MD5 and HMAC-MD5 against published vectors (RFC 1321, RFC 2104) and the endpoint signature form.
#include "platform/crypto/Digest.h"

#include <gtest/gtest.h>

namespace qb::crypto {
namespace {

TEST(CryptoTest, Md5MatchesPublishedVectors) {
  struct Row {
    std::string input;
    const char* hex;
  };
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // An endpoint signature input: UTF-8 bytes as they are, before any URL encoding.
      {"player:玩家 1##timestamp:1700000000000##abcdefghij###", "db0fcd6bd249be4819ffb32c18d39587"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const Row& row : rows) EXPECT_EQ(Md5Hex(row.input), row.hex) << row.input;
}

TEST(CryptoTest, HmacMd5MatchesRfc2104Vectors) {
  EXPECT_EQ(HmacMd5Hex(std::string(16, '\x0b'), "Hi There"), "9294727a3638bb1c13f48ef8158bfc9d");
  EXPECT_EQ(HmacMd5Hex("Jefe", "what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738");
  EXPECT_EQ(HmacMd5Hex(std::string(16, '\xaa'), std::string(50, '\xdd')), "56be34521d144c88dbb8c733f0e8b3f6");
  EXPECT_EQ(HmacMd5Hex("", ""), "74e6f7298a9c2d168935f58c001bad88");
}

TEST(CryptoTest, HexIsLowerCaseTwoDigitsPerByteInOrder) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(ToLowerHex(bytes), "000fa0ff");
}

} // namespace
} // namespace qb::crypto
