#pragma once
// The identity of a scene read from files: a SHA-256 digest of the bytes of
// the scene file and of each material library it names, in the order they
// are read. It goes into the thumbnails' cache key, so it must be the same in
// every process on every machine: SHA-256, not a hash seeded per process.
// Each part is framed by its length, and a library that could not be read
// counts as a part of its own, so that ("ab", "c") and ("a", "bc") differ and
// a library that appears later changes the identity.
//
//   ZELCamAnimationHostSceneDigest digest;
//   digest.AddBytes(objText);
//   digest.AddMissing(); // a material library that could not be read
//   const std::string identity = digest.GetText(); // 64 hexadecimal digits

#include <nettle/sha2.h>

#include <cstddef>
#include <string>
#include <string_view>

class ZELCamAnimationHostSceneDigest {
public:
  static constexpr std::size_t TextLength = 2 * SHA256_DIGEST_SIZE;

  ZELCamAnimationHostSceneDigest();

  // One file's bytes.
  void AddBytes(std::string_view bytes);
  // A file that was named but could not be read.
  void AddMissing();
  // The digest of everything added so far, in lower-case hexadecimal; more
  // parts may still be added afterwards.
  [[nodiscard]] std::string GetText() const;

private:
  void AddTag(char tag, std::size_t length);

  sha256_ctx Context{};
};
