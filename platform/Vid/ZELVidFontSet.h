#pragma once
// The widget toolkit's fonts, private to the Vid framework: each font index
// stands for one FreeType face at one pixel size. A face is loaded from the
// font folder (SetFolder, below) the first time its index is used and kept
// while the set lives; the set owns the FreeType library and every face it
// opened. A font whose file is missing or unreadable renders nothing and
// says why in its status; it is tried again only after SetFolder.
//
// Font indices (the values of ZELVidCtlRect::SetTextFont):
//   0  DejaVuSans.ttf       12 pixels per em, the regular font
//   1  DejaVuSans-Bold.ttf  14 pixels per em, the bold font
//   any other index draws with font 0.
//
// A character the font lacks is drawn from another installed face that has
// it, at the same size, found through fontconfig (ZELVidFontFallback); with
// none, it shows as the font's box. A line given a room it does not fit in
// ends in an ellipsis, U+2026, after as many characters as fit before it.
//
//   ZELVidFontSet fonts;
//   ZELVidFontSet::Line line;
//   if (ZELSucceeded(fonts.RenderLine("24", 1, line))) { ... line.Coverage ... }

#include "System/ZELTypes.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
class ZELVidFontFallback;

class ZELVidFontSet {
public:
  static constexpr int FontCount = 2;
  // A room no line fills.
  static constexpr int Unbounded = std::numeric_limits<int>::max();

  // One line of text as a font lays it out. Distances are in whole pixels
  // from the pen's start on the baseline, x to the right, y downwards.
  struct Line {
    int Advance = 0;   // where the pen ends: the line's typographic width
    int Ascender = 0;  // the font's height above the baseline
    int Descender = 0; // and below it, positive
    // The antialiased ink: InkWidth x InkHeight coverage bytes (0 none, 255
    // full), rows top to bottom, its top-left pixel at (InkX, InkY).
    int InkX = 0;
    int InkY = 0;
    int InkWidth = 0;
    int InkHeight = 0;
    std::vector<std::uint8_t> Coverage;
  };

  ZELVidFontSet();
  ZELVidFontSet(const ZELVidFontSet&) = delete;
  ZELVidFontSet& operator=(const ZELVidFontSet&) = delete;
  ~ZELVidFontSet();

  // Closes every face; the next use loads from `folder`. Empty: the
  // environment variable ZEL_FONT_DIR (read when a font is first needed),
  // else the folder built in at compile time (CMake's ZEL_DEFAULT_FONT_DIR,
  // by default Debian's /usr/share/fonts/truetype/dejavu).
  void SetFolder(const std::string& folder);
  [[nodiscard]] std::string GetFolder() const;

  // The index that `font` draws with (0 for an unknown one).
  [[nodiscard]] static int ResolveFont(int font);
  // Loads the face if it was not tried yet. S_OK once loaded; otherwise
  // E_FAIL (or E_OUTOFMEMORY) and `problem` says which file and why.
  [[nodiscard]] HRESULT GetFontStatus(int font, std::string& problem);

  // Lays `text` (UTF-8, one line: control characters are left out, bytes that
  // are no UTF-8 show as U+FFFD) out in `font` and renders it; a line whose
  // advance would exceed `room` pixels is shortened to end in an ellipsis.
  // S_OK and the line, or the font's failure status and an empty line.
  [[nodiscard]] HRESULT RenderLine(const char* text, int font, int room, Line& line);

private:
  // A face found for characters a font lacks, opened at that font's size.
  struct FallbackFace {
    std::string Path;
    int Index = 0;
    FT_FaceRec_* Handle = nullptr; // owned, null when it cannot be opened
  };
  struct Face {
    bool Tried = false;
    FT_FaceRec_* Handle = nullptr; // owned, null until loaded
    HRESULT Status = E_FAIL;
    std::string Problem;
    std::vector<FallbackFace> Fallbacks;
  };
  // A glyph to draw: its face and its index there.
  struct GlyphSource {
    FT_FaceRec_* Handle = nullptr;
    unsigned int Index = 0;
  };

  [[nodiscard]] FT_FaceRec_* LoadFace(int font);
  void CloseFaces();
  // Where `font` finds `codePoint`: its own face, another installed face that
  // has it, or its own face's box.
  [[nodiscard]] GlyphSource SourceOf(int font, char32_t codePoint);
  [[nodiscard]] FT_FaceRec_* OpenFallback(int font, const std::string& path, int index);

  std::string Folder;
  FT_LibraryRec_* Library = nullptr; // owned, made with the first face
  std::array<Face, FontCount> Faces;
  std::unique_ptr<ZELVidFontFallback> Fallback; // made for the first character a font lacks
};
