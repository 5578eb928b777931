/*
 * Turns a character and a weight into a font file and face index through fontconfig, and remembers
 * each answer. Find loads the configuration, builds a key and calls Match only for a key it has
 * not met; Match returns a position in Files or -1. Failures are stored like successes, so a
 * character without a face is not searched for again.
 */
#include "Vid/ZELVidFontFallback.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

// Releases a fontconfig object when it goes.
template <class Object, void (*Destroy)(Object*)> struct Owned {
  explicit Owned(Object* object) : Get(object) {}
  // A copy would destroy the same fontconfig object a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (Get != nullptr) {
      Destroy(Get);
    }
  }
  Object* Get;
};

using OwnedPattern = Owned<FcPattern, FcPatternDestroy>;
using OwnedCharSet = Owned<FcCharSet, FcCharSetDestroy>;

} // namespace

ZELVidFontFallback::ZELVidFontFallback() = default;

ZELVidFontFallback::~ZELVidFontFallback() {
  if (Config != nullptr) {
    FcConfigDestroy(Config);
  }
}

const ZELVidFontFallback::FaceFile* ZELVidFontFallback::Find(char32_t codePoint, bool bold) {
  if (!Loaded) {
    // Set before the load, so a failed load is not repeated: later calls find Config null and
    // return null.
    Loaded = true;
    Config = FcInitLoadConfigAndFonts();
  }
  if (Config == nullptr) {
    return nullptr;
  }
  // The lowest bit holds the weight: U+4E2D gives 0x9C5A for regular and 0x9C5B for bold.
  const std::uint64_t key = (std::uint64_t{codePoint} << 1U) | (bold ? 1U : 0U);
  auto answer = Answers.find(key);
  if (answer == Answers.end()) {
    answer = Answers.emplace(key, Match(codePoint, bold)).first;
  }
  return answer->second >= 0 ? &Files[static_cast<std::size_t>(answer->second)] : nullptr;
}

int ZELVidFontFallback::Match(char32_t codePoint, bool bold) {
  // A sans-serif face of the weight that has the character: fontconfig
  // weighs the character set above the family.
  const OwnedPattern pattern(FcPatternCreate());
  const OwnedCharSet wanted(FcCharSetCreate());
  // The first step that fails ends the chain, and Find then keeps the -1 as the answer for this
  // key.
  if (pattern.Get == nullptr || wanted.Get == nullptr ||
      FcCharSetAddChar(wanted.Get, codePoint) == FcFalse ||
      FcPatternAddCharSet(pattern.Get, FC_CHARSET, wanted.Get) == FcFalse ||
      FcPatternAddString(pattern.Get, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif")) ==
          FcFalse ||
      FcPatternAddInteger(pattern.Get, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) ==
          FcFalse ||
      FcConfigSubstitute(Config, pattern.Get, FcMatchPattern) == FcFalse) {
    return -1;
  }
  // FcFontMatch expects both substitutions, the configuration's and then the defaults, to have
  // been applied to the pattern.
  FcDefaultSubstitute(pattern.Get);
  FcResult result = FcResultNoMatch;
  const OwnedPattern match(FcFontMatch(Config, pattern.Get, &result));
  // The best match may still lack it when no face has it.
  FcCharSet* has = nullptr;
  // This and the character set are borrowed from the matched pattern, so they are not freed here,
  // and the path is copied into a FaceFile while the pattern lives.
  FcChar8* path = nullptr;
  int index = 0;
  if (match.Get == nullptr ||
      FcPatternGetCharSet(match.Get, FC_CHARSET, 0, &has) != FcResultMatch ||
      FcCharSetHasChar(has, codePoint) == FcFalse ||
      FcPatternGetString(match.Get, FC_FILE, 0, &path) != FcResultMatch) {
    return -1;
  }
  (void)FcPatternGetInteger(match.Get, FC_INDEX, 0, &index); // 0 when it gives none
  // One entry per face, however many characters lead to it.
  FaceFile file{reinterpret_cast<const char*>(path), index};
  // Path and index are both compared, because one font collection file can hold several faces.
  const auto known = std::find_if(Files.begin(), Files.end(), [&](const FaceFile& other) {
    return other.Path == file.Path && other.Index == file.Index;
  });
  if (known != Files.end()) {
    return static_cast<int>(known - Files.begin());
  }
  Files.push_back(std::move(file));
  return static_cast<int>(Files.size() - 1);
}
