/*
 * Feeds each part into one running SHA-256 context as a nine-byte header followed by the part's
 * bytes, so the digest depends on the order of the calls as well as on the contents.
 */
#include "ZELCamAnimationHostSceneDigest.h"

#include <array>
#include <cstdint>

ZELCamAnimationHostSceneDigest::ZELCamAnimationHostSceneDigest() { sha256_init(&Context); }

void ZELCamAnimationHostSceneDigest::AddTag(char tag, std::size_t length) {
  // A tag byte, then the length as 8 bytes, least significant first.
  std::array<std::uint8_t, 9> header{};
  header[0] = static_cast<std::uint8_t>(tag);
  const auto value = static_cast<std::uint64_t>(length);
  for (std::size_t i = 0; i < 8; ++i) {
    // Shifting the value, rather than copying its memory, gives the same bytes whatever the
    // machine's byte order: a length of 258 becomes 02 01 and six zeros.
    header[i + 1] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  sha256_update(&Context, header.size(), header.data());
}

void ZELCamAnimationHostSceneDigest::AddBytes(std::string_view bytes) {
  AddTag('B', bytes.size());
  sha256_update(&Context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

// The tag sets this apart from a file that was read but is empty, which also has length 0.
void ZELCamAnimationHostSceneDigest::AddMissing() { AddTag('M', 0); }

std::string ZELCamAnimationHostSceneDigest::GetText() const {
  // sha256_digest resets the context it finishes: finish a copy.
  sha256_ctx finished = Context;
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&finished, digest.size(), digest.data());
  constexpr std::string_view Hex = "0123456789abcdef";
  std::string text;
  text.reserve(TextLength);
  for (const std::uint8_t byte : digest) {
    text += Hex[byte >> 4U];
    text += Hex[byte & 0xFU];
  }
  return text;
}
