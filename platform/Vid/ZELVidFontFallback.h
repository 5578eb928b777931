#pragma once
// Finds, through fontconfig, an installed font face that has a character the
// toolkit's own fonts lack; private to the Vid framework. Fontconfig's
// configuration is loaded the first time a character is asked for and kept,
// with every answer, while the object lives; the object owns it. Without
// fontconfig's configuration, or with no face that has the character, the
// answer is null and the character keeps its own font's box.
//
//   ZELVidFontFallback fallback;
//   if (const ZELVidFontFallback::FaceFile* file = fallback.Find(U'\u4e2d', false)) {
//     ... FT_New_Face(library, file->Path.c_str(), file->Index, &face) ...
//   }

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct _FcConfig;

class ZELVidFontFallback {
public:
  // A face in a font file: the file and the face's index in it.
  struct FaceFile {
    std::string Path;
    int Index = 0;
  };

  ZELVidFontFallback();
  ZELVidFontFallback(const ZELVidFontFallback&) = delete;
  ZELVidFontFallback& operator=(const ZELVidFontFallback&) = delete;
  ~ZELVidFontFallback();

  // The face fontconfig prefers for `codePoint` among those that have it, in
  // the bold or the regular weight as near as there is (borrowed, valid
  // while the object lives), or null when no installed face has it.
  [[nodiscard]] const FaceFile* Find(char32_t codePoint, bool bold);

private:
  [[nodiscard]] int Match(char32_t codePoint, bool bold);

  bool Loaded = false;
  _FcConfig* Config = nullptr; // owned; null until loaded, or when it cannot be had
  std::vector<FaceFile> Files; // each face found, once
  // (code point, weight) to an index into Files, -1 for no face.
  std::unordered_map<std::uint64_t, int> Answers;
};
