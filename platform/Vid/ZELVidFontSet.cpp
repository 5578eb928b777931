#include "Vid/ZELVidFontSet.h"

#include "Vid/ZELVidFontFallback.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#ifndef ZEL_DEFAULT_FONT_DIR
#define ZEL_DEFAULT_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

struct FontFile {
  const char* FileName;
  unsigned int PixelsPerEm;
  bool Bold; // the weight asked of a face that stands in for it
};

constexpr FontFile FontFiles[ZELVidFontSet::FontCount] = {
    {"DejaVuSans.ttf", 12, false},
    {"DejaVuSans-Bold.ttf", 14, true},
};

constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t Ellipsis = 0x2026;

// The next code point of `text` at `at`, which moves past it.
char32_t NextCodePoint(const unsigned char* text, std::size_t& at) {
  const unsigned char lead = text[at++];
  if (lead < 0x80) {
    return lead;
  }
  int length = 0;
  char32_t codePoint = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 1;
    codePoint = lead & 0x1FU;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 2;
    codePoint = lead & 0x0FU;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 3;
    codePoint = lead & 0x07U;
  } else {
    return Replacement; // a stray continuation byte or no UTF-8 lead at all
  }
  for (int i = 0; i < length; ++i) {
    if ((text[at] & 0xC0U) != 0x80U) {
      return Replacement; // cut short: the byte that broke it starts the next one
    }
    codePoint = (codePoint << 6U) | (text[at++] & 0x3FU);
  }
  return codePoint;
}

// 26.6 fixed point to whole pixels, rounded.
int Pixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// One rendered glyph placed on the line, in pixels from the pen's start.
struct PlacedGlyph {
  char32_t CodePoint = 0;
  FT_Pos PenStart = 0; // 26.6: where the pen stood for it, kerning included
  FT_Pos PenEnd = 0;   // and where it went on after it
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Coverage;
};

// Copies the glyph slot's bitmap; only 8-bit grey bitmaps carry coverage.
void CopyBitmap(const FT_GlyphSlotRec& slot, PlacedGlyph& glyph) {
  const FT_Bitmap& bitmap = slot.bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) {
    return;
  }
  glyph.X = Pixels(glyph.PenStart) + slot.bitmap_left;
  glyph.Y = -slot.bitmap_top; // bitmap_top counts upwards from the baseline
  glyph.Width = static_cast<int>(bitmap.width);
  glyph.Height = static_cast<int>(bitmap.rows);
  glyph.Coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  const int pitch = bitmap.pitch;
  for (unsigned int row = 0; row < bitmap.rows; ++row) {
    // A negative pitch stores the rows bottom up.
    const unsigned int stored = pitch >= 0 ? row : bitmap.rows - 1 - row;
    const unsigned char* source =
        bitmap.buffer + static_cast<std::ptrdiff_t>(stored) *
                            static_cast<std::ptrdiff_t>(pitch >= 0 ? pitch : -pitch);
    std::copy_n(source, bitmap.width,
                glyph.Coverage.begin() + static_cast<std::ptrdiff_t>(row * bitmap.width));
  }
}

// Renders glyph `index` of `face` with the pen at `pen`; false when the face
// cannot give it.
bool Render(FT_Face face, FT_UInt index, char32_t codePoint, FT_Pos pen, PlacedGlyph& glyph) {
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
    return false;
  }
  glyph = PlacedGlyph();
  glyph.CodePoint = codePoint;
  glyph.PenStart = pen;
  glyph.PenEnd = pen + face->glyph->advance.x;
  CopyBitmap(*face->glyph, glyph);
  return true;
}

// Each character of `text` rendered at the pen, kerned against the one
// before when both come from one face. `sourceOf(codePoint)` tells the face
// and glyph index of a character.
template <class SourceOf>
std::vector<PlacedGlyph> LayOut(const unsigned char* text, SourceOf sourceOf) {
  std::vector<PlacedGlyph> glyphs;
  FT_Pos pen = 0;
  FT_Face previousFace = nullptr;
  FT_UInt previous = 0;
  for (std::size_t at = 0; text[at] != 0;) {
    const char32_t codePoint = NextCodePoint(text, at);
    if (codePoint < 0x20 || codePoint == 0x7F) {
      continue;
    }
    const auto source = sourceOf(codePoint);
    FT_Face face = source.Handle;
    if (face == previousFace && previous != 0 && source.Index != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kerning{};
      if (FT_Get_Kerning(face, previous, source.Index, FT_KERNING_DEFAULT, &kerning) == 0) {
        pen += kerning.x;
      }
    }
    PlacedGlyph glyph;
    if (!Render(face, source.Index, codePoint, pen, glyph)) {
      continue; // a glyph the face cannot give leaves a gap, not a failure
    }
    pen = glyph.PenEnd;
    glyphs.push_back(std::move(glyph));
    previousFace = face;
    previous = source.Index;
  }
  return glyphs;
}

FT_Pos PenAfter(const std::vector<PlacedGlyph>& glyphs) {
  return glyphs.empty() ? 0 : glyphs.back().PenEnd;
}

// Drops characters from the end until `ellipsis` (rendered with the pen at
// 0) fits after them within `room` pixels, then the spaces before it, and
// puts it after what is left.
void EndInEllipsis(std::vector<PlacedGlyph>& glyphs, PlacedGlyph ellipsis, int room) {
  const FT_Pos width = ellipsis.PenEnd;
  while (!glyphs.empty() &&
         (Pixels(glyphs.back().PenEnd + width) > room || glyphs.back().CodePoint == U' ')) {
    glyphs.pop_back();
  }
  const FT_Pos pen = PenAfter(glyphs);
  ellipsis.X += Pixels(pen);
  ellipsis.PenStart += pen;
  ellipsis.PenEnd += pen;
  glyphs.push_back(std::move(ellipsis));
}

// The glyphs' ink merged into the line's one mask; where two overlap the
// stronger wins.
void Merge(const std::vector<PlacedGlyph>& glyphs, ZELVidFontSet::Line& line) {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool any = false;
  for (const PlacedGlyph& glyph : glyphs) {
    if (glyph.Coverage.empty()) {
      continue;
    }
    left = any ? std::min(left, glyph.X) : glyph.X;
    top = any ? std::min(top, glyph.Y) : glyph.Y;
    right = any ? std::max(right, glyph.X + glyph.Width) : glyph.X + glyph.Width;
    bottom = any ? std::max(bottom, glyph.Y + glyph.Height) : glyph.Y + glyph.Height;
    any = true;
  }
  if (!any) {
    return;
  }
  line.InkX = left;
  line.InkY = top;
  line.InkWidth = right - left;
  line.InkHeight = bottom - top;
  line.Coverage.assign(
      static_cast<std::size_t>(line.InkWidth) * static_cast<std::size_t>(line.InkHeight), 0);
  for (const PlacedGlyph& glyph : glyphs) {
    for (int y = 0; y < glyph.Height; ++y) {
      for (int x = 0; x < glyph.Width; ++x) {
        std::uint8_t& into = line.Coverage[static_cast<std::size_t>(
            (glyph.Y - top + y) * line.InkWidth + (glyph.X - left + x))];
        into = std::max(into, glyph.Coverage[static_cast<std::size_t>(y * glyph.Width + x)]);
      }
    }
  }
}

} // namespace

ZELVidFontSet::ZELVidFontSet() = default;

ZELVidFontSet::~ZELVidFontSet() {
  CloseFaces();
  if (Library != nullptr) {
    FT_Done_FreeType(Library);
  }
}

void ZELVidFontSet::CloseFaces() {
  for (Face& face : Faces) {
    for (const FallbackFace& fallback : face.Fallbacks) {
      if (fallback.Handle != nullptr) {
        FT_Done_Face(fallback.Handle);
      }
    }
    if (face.Handle != nullptr) {
      FT_Done_Face(face.Handle);
    }
    face = Face();
  }
}

void ZELVidFontSet::SetFolder(const std::string& folder) {
  CloseFaces();
  Folder = folder;
}

std::string ZELVidFontSet::GetFolder() const {
  if (!Folder.empty()) {
    return Folder;
  }
  if (const char* fromEnvironment = std::getenv("ZEL_FONT_DIR");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fromEnvironment;
  }
  return ZEL_DEFAULT_FONT_DIR;
}

int ZELVidFontSet::ResolveFont(int font) { return font >= 0 && font < FontCount ? font : 0; }

FT_FaceRec_* ZELVidFontSet::LoadFace(int font) {
  Face& face = Faces[static_cast<std::size_t>(ResolveFont(font))];
  if (face.Tried) {
    return face.Handle;
  }
  face.Tried = true;
  const FontFile& file = FontFiles[static_cast<std::size_t>(ResolveFont(font))];
  const std::string path = GetFolder() + "/" + file.FileName;
  // The library, once for every face.
  if (Library == nullptr && FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    face.Problem = "the font library could not be started, so " + path + " was not read";
    return nullptr;
  }
  // The face, told apart from a file that is not there.
  FT_Face handle = nullptr;
  if (const FT_Error error = FT_New_Face(Library, path.c_str(), 0, &handle); error != 0) {
    std::error_code ignored;
    face.Problem = std::filesystem::exists(path, ignored)
                       ? path + " is no font that can be read (error " + std::to_string(error) + ")"
                       : path + " does not exist (set ZEL_FONT_DIR to the folder of the DejaVu "
                                "fonts)";
    return nullptr;
  }
  if (FT_Set_Pixel_Sizes(handle, 0, file.PixelsPerEm) != 0) {
    FT_Done_Face(handle);
    face.Problem = path + " cannot be scaled to " + std::to_string(file.PixelsPerEm) + " pixels";
    return nullptr;
  }
  face.Handle = handle;
  face.Status = S_OK;
  return handle;
}

HRESULT ZELVidFontSet::GetFontStatus(int font, std::string& problem) {
  try {
    (void)LoadFace(font);
    const Face& face = Faces[static_cast<std::size_t>(ResolveFont(font))];
    problem = face.Problem;
    return face.Status;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

ZELVidFontSet::GlyphSource ZELVidFontSet::SourceOf(int font, char32_t codePoint) {
  FT_Face face = Faces[static_cast<std::size_t>(ResolveFont(font))].Handle;
  if (const FT_UInt index = FT_Get_Char_Index(face, codePoint); index != 0) {
    return {face, index};
  }
  if (!Fallback) {
    Fallback = std::make_unique<ZELVidFontFallback>();
  }
  const FontFile& file = FontFiles[static_cast<std::size_t>(ResolveFont(font))];
  if (const ZELVidFontFallback::FaceFile* other = Fallback->Find(codePoint, file.Bold)) {
    if (FT_Face handle = OpenFallback(font, other->Path, other->Index)) {
      if (const FT_UInt index = FT_Get_Char_Index(handle, codePoint); index != 0) {
        return {handle, index};
      }
    }
  }
  return {face, 0}; // the font's own box
}

FT_FaceRec_* ZELVidFontSet::OpenFallback(int font, const std::string& path, int index) {
  Face& face = Faces[static_cast<std::size_t>(ResolveFont(font))];
  for (const FallbackFace& open : face.Fallbacks) {
    if (open.Path == path && open.Index == index) {
      return open.Handle;
    }
  }
  // Opened once, at the font's size; one that cannot be stays null.
  FT_Face handle = nullptr;
  if (FT_New_Face(Library, path.c_str(), index, &handle) != 0) {
    handle = nullptr;
  } else if (FT_Set_Pixel_Sizes(
                 handle, 0, FontFiles[static_cast<std::size_t>(ResolveFont(font))].PixelsPerEm) !=
             0) {
    FT_Done_Face(handle);
    handle = nullptr;
  }
  face.Fallbacks.push_back(FallbackFace{path, index, handle});
  return handle;
}

HRESULT ZELVidFontSet::RenderLine(const char* text, int font, int room, Line& line) {
  line = Line();
  try {
    FT_Face face = LoadFace(font);
    if (face == nullptr) {
      return Faces[static_cast<std::size_t>(ResolveFont(font))].Status;
    }
    line.Ascender = Pixels(face->size->metrics.ascender);
    line.Descender = -Pixels(face->size->metrics.descender); // FreeType's is negative
    if (text == nullptr) {
      return S_OK;
    }
    const auto sourceOf = [&](char32_t codePoint) { return SourceOf(font, codePoint); };
    std::vector<PlacedGlyph> glyphs =
        LayOut(reinterpret_cast<const unsigned char*>(text), sourceOf);
    if (Pixels(PenAfter(glyphs)) > room) {
      const GlyphSource source = sourceOf(Ellipsis);
      PlacedGlyph ellipsis;
      if (Render(source.Handle, source.Index, Ellipsis, 0, ellipsis)) {
        EndInEllipsis(glyphs, std::move(ellipsis), room);
      }
    }
    line.Advance = Pixels(PenAfter(glyphs));
    Merge(glyphs, line);
    return S_OK;
  } catch (const std::bad_alloc&) {
    line = Line();
    return E_OUTOFMEMORY;
  }
}
