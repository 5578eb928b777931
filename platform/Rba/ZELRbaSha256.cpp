/*
 * Computes a SHA-256 digest in one call over bytes already in memory. Of passes the whole 64-byte
 * blocks to Compress straight from the input, then pads what is left in a local buffer and
 * compresses that. Eight 32-bit words carry the result from block to block, so the blocks must go
 * in order. The sums rely on unsigned arithmetic wrapping modulo 2^32.
 */
#include "Rba/ZELRbaSha256.h"

#include <bit>
#include <cstring>

namespace {

using Words = std::array<std::uint32_t, 8>;
constexpr std::size_t BlockBytes = 64;

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr Words InitialHash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Shifts make the result independent of the machine's byte order and of alignment: bytes 61 62 63
// 80 give 0x61626380.
std::uint32_t Read32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

void Compress(Words& hash, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> schedule{};
  for (std::size_t t = 0; t < 16; ++t) {
    schedule[t] = Read32(block + 4 * t);
  }
  for (std::size_t t = 16; t < 64; ++t) {
    const std::uint32_t w15 = schedule[t - 15];
    const std::uint32_t w2 = schedule[t - 2];
    const std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3U);
    const std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10U);
    // Needs only words already filled in: word 16 comes from words 0, 1, 9 and 14.
    schedule[t] = schedule[t - 16] + sigma0 + schedule[t - 7] + sigma1;
  }
  Words v = hash; // a..h
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t sum1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
    // Takes each bit from v[5] where v[4] has a 1, and from v[6] where it has a 0.
    const std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t first = v[7] + sum1 + choose + RoundConstants[t] + schedule[t];
    const std::uint32_t sum0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t second = sum0 + majority;
    // Runs downwards so that each word is copied before it is overwritten. The sums above must be
    // taken before this shift; after it v[4] holds the old v[3], to which first is added.
    for (std::size_t i = 7; i > 0; --i) {
      v[i] = v[i - 1];
    }
    v[4] += first;
    v[0] = first + second;
  }
  // Adds the rounds' result to the hash the block started from, which is why the rounds work on a
  // copy.
  for (std::size_t i = 0; i < 8; ++i) {
    hash[i] += v[i];
  }
}

} // namespace

ZELRbaSha256::Digest ZELRbaSha256::Of(std::string_view bytes) {
  Words hash = InitialHash;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Rounds down to full blocks: 150 bytes give 128, leaving 22 for the tail.
  const std::size_t whole = bytes.size() / BlockBytes * BlockBytes;
  for (std::size_t at = 0; at < whole; at += BlockBytes) {
    Compress(hash, data + at);
  }
  // The tail, the 0x80 marker and the message's length in bits, big-endian,
  // in one block or two.
  std::array<std::uint8_t, 2 * BlockBytes> tail{};
  const std::size_t left = bytes.size() - whole;
  // An empty view may have a null data pointer, which must not reach memcpy.
  if (left != 0) {
    std::memcpy(tail.data(), data + whole, left);
  }
  tail[left] = 0x80;
  // Up to 55 bytes left fit one block with the marker and length (55 + 1 + 8 = 64); 56 need a
  // second. The gap is already zero.
  const std::size_t tailBytes = left + 1 + 8 <= BlockBytes ? BlockBytes : 2 * BlockBytes;
  const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
  for (std::size_t i = 0; i < 8; ++i) {
    // The lowest byte goes last: a 3-byte text has 24 bits, so tail[63] becomes 0x18.
    tail[tailBytes - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t at = 0; at < tailBytes; at += BlockBytes) {
    Compress(hash, tail.data() + at);
  }
  Digest digest{};
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Writes each word's highest byte first, mirroring Read32.
      digest[4 * i + j] = static_cast<std::uint8_t>(hash[i] >> (24 - 8 * j));
    }
  }
  return digest;
}
