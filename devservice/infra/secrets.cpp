/*
 * Makes random tokens and digits, hashes text and compares secrets, using OpenSSL. Failure of the
 * generator or the hash throws, so no caller receives a weak or partial value.
 */
#include "infra/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace vorlane::dev {

namespace {

std::string toHex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: byte 0x3f becomes "3f".
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xf];
  }
  return out;
}

void fillRandom(unsigned char* data, std::size_t size) {
  if (RAND_bytes(data, static_cast<int>(size)) != 1) throw std::runtime_error("no random bytes");
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  fillRandom(buffer.data(), buffer.size());
  return toHex(buffer.data(), buffer.size());
}

std::string randomDigits(std::size_t count) {
  std::string out;
  while (out.size() < count) {
    unsigned char byte = 0;
    fillRandom(&byte, 1);
    // Bytes 0 to 249 hold each digit exactly 25 times; 250 to 255 would favour 0 to 5, so they are
    // drawn again.
    if (byte < 250) out += static_cast<char>('0' + byte % 10);  // no modulo bias
  }
  return out;
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha256 failed");
  }
  return toHex(digest, size);
}

bool equalSecrets(const std::string& a, const std::string& b) {
  // Sizes are compared first, since CRYPTO_memcmp reads a.size() bytes from both; a length
  // difference therefore returns early.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vorlane::dev
