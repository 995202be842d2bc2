// MD5 and HMAC-MD5 over OpenSSL 3's EVP interfaces. A failing OpenSSL call is a broken installation, not bad input:
// it aborts rather than hand back a digest that would silently fail every signature.
#include "platform/crypto/Digest.h"

#include "engine/core/Log.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdlib>
#include <memory>

namespace qb::crypto {

namespace {

[[noreturn]] void Broken(const char* what) {
  log::Error("OpenSSL failure: {}", what);
  std::abort();
}

} // namespace

Md5Digest Md5(std::span<const std::uint8_t> bytes) {
  Md5Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != digest.size())
    Broken("EVP_Digest(md5)");
  return digest;
}

Md5Digest Md5(std::string_view bytes) {
  return Md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Md5Digest HmacMd5(std::string_view key, std::string_view data) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
  if (!mac) Broken("EVP_MAC_fetch(HMAC)");
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free);
  if (!ctx) Broken("EVP_MAC_CTX_new");
  char digestName[] = "MD5";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                               OSSL_PARAM_construct_end()};
  // An empty key is valid HMAC; OpenSSL wants a non-null pointer for it.
  static const unsigned char emptyKey = 0;
  const auto* keyBytes = key.empty() ? &emptyKey : reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_MAC_init(ctx.get(), keyBytes, key.size(), params) != 1) Broken("EVP_MAC_init");
  if (EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    Broken("EVP_MAC_update");
  Md5Digest digest{};
  std::size_t size = 0;
  if (EVP_MAC_final(ctx.get(), digest.data(), &size, digest.size()) != 1 || size != digest.size())
    Broken("EVP_MAC_final");
  return digest;
}

std::string ToLowerHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0f]);
  }
  return text;
}

} // namespace qb::crypto
