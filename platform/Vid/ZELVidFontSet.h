#pragma once
// The widget toolkit's fonts, private to the Vid framework: each font index
// stands for one FreeType face at one pixel size. A face is loaded from the
// font folder the first time its index is used and kept while the set lives;
// the set owns the FreeType library and every face it opened.
//
// Font indices (the values of ZELVidCtlRect::SetTextFont):
//   0  DejaVuSans.ttf       12 pixels per em, the regular font
//   1  DejaVuSans-Bold.ttf  14 pixels per em, the bold font
//   any other index draws with font 0.
//
// The font folder is, in this order: the one given to SetFolder, the
// environment variable ZEL_FONT_DIR (read when a font is first needed), or the
// folder built in at compile time (CMake's ZEL_DEFAULT_FONT_DIR, by default
// Debian's /usr/share/fonts/truetype/dejavu). A font whose file is missing or
// unreadable renders nothing and says why in its status; it is tried again
// only after SetFolder.
//
//   ZELVidFontSet fonts;
//   ZELVidFontSet::Line line;
//   if (ZELSucceeded(fonts.RenderLine("24", 1, line))) { ... line.Coverage ... }

#include "System/ZELTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class ZELVidFontSet {
public:
  static constexpr int FontCount = 2;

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

  // Closes every face; the next use loads from `folder` (empty: the
  // environment's or the built-in folder).
  void SetFolder(const std::string& folder);
  [[nodiscard]] std::string GetFolder() const;

  // The index that `font` draws with (0 for an unknown one).
  [[nodiscard]] static int ResolveFont(int font);
  // Loads the face if it was not tried yet. S_OK once loaded; otherwise
  // E_FAIL (or E_OUTOFMEMORY) and `problem` says which file and why.
  [[nodiscard]] HRESULT GetFontStatus(int font, std::string& problem);

  // Lays `text` (UTF-8, one line: control characters are left out, bytes that
  // are no UTF-8 show as U+FFFD) out in `font` and renders it. S_OK and the
  // line, or the font's failure status and an empty line.
  [[nodiscard]] HRESULT RenderLine(const char* text, int font, Line& line);

private:
  struct Face {
    bool Tried = false;
    FT_FaceRec_* Handle = nullptr; // owned, null until loaded
    HRESULT Status = E_FAIL;
    std::string Problem;
  };

  [[nodiscard]] FT_FaceRec_* LoadFace(int font);
  void CloseFaces();

  std::string Folder;
  FT_LibraryRec_* Library = nullptr; // owned, made with the first face
  std::array<Face, FontCount> Faces;
};
