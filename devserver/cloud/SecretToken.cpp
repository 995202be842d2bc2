// Secret generation and hashing over OpenSSL.
#include "devserver/cloud/SecretToken.h"

#include "platform/crypto/Digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace qb::devserver {

// Makes random secrets and hashes them for storage, both as hex text; a failure in OpenSSL throws,
// so no partly filled buffer is returned as a secret or hash.
std::string NewSecretToken() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("the random generator failed");
  return crypto::ToLowerHex(bytes);
}

std::string HashSecret(std::string_view secret) {
  std::array<unsigned char, 32> digest{};
  unsigned int size = 0;
  // The size check makes sure the digest filled the whole 32-byte array.
  if (EVP_Digest(secret.data(), secret.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size())
    throw std::runtime_error("SHA-256 failed");
  return crypto::ToLowerHex(digest);
}

} // namespace qb::devserver
