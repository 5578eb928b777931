/*
 * Builds PNG streams in memory through libpng callbacks, and reads or edits such streams chunk by
 * chunk. For a write, the rows are copied, a context carries the libpng handles and the output
 * vector into a guarded step, and the write callback appends what libpng emits. A libpng error
 * jumps back to the guard, and the caller then gets an empty vector. The chunk functions share one
 * layout: four bytes of big-endian length, four of type, the data, then four of CRC.
 */
#include "ZELImageTestBytes.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

namespace {

// Holds plain pointers to objects that live in ZELWriteRawPNG, so a jump out of WriteStep skips no
// destructor and the output vector can still be cleared afterwards.
struct WriteContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const ZELRawPNG* Raw = nullptr;
  png_bytepp RowPointers = nullptr;
  std::vector<std::uint8_t>* Bytes = nullptr;
};

// libpng requires its error handler not to return. The jump lands in the setjmp of RunGuarded,
// whose frame must still be active.
[[noreturn]] void OnError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void Append(png_structp png, png_bytep data, png_size_t count) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  context->Bytes->insert(context->Bytes->end(), data, data + count);
}
void Flush(png_structp /*png*/) {}

// Runs with trivially destructible locals only: libpng may longjmp out.
void WriteStep(WriteContext* context) {
  const ZELRawPNG& raw = *context->Raw;
  png_set_write_fn(context->Png, context, Append, Flush);
  png_set_IHDR(context->Png, context->Info, raw.Width, raw.Height, raw.BitDepth, raw.ColorType,
               raw.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!raw.Palette.empty()) {
    png_set_PLTE(context->Png, context->Info,
                 reinterpret_cast<png_const_colorp>(raw.Palette.data()),
                 static_cast<int>(raw.Palette.size() / 3));
  }
  if (!raw.PaletteAlpha.empty()) {
    png_set_tRNS(context->Png, context->Info, raw.PaletteAlpha.data(),
                 static_cast<int>(raw.PaletteAlpha.size()), nullptr);
  }
  if (raw.HasTransparentColour) {
    png_color_16 colour{};
    colour.gray = raw.TransparentGrey;
    colour.red = raw.TransparentRed;
    colour.green = raw.TransparentGreen;
    colour.blue = raw.TransparentBlue;
    png_set_tRNS(context->Png, context->Info, nullptr, 0, &colour);
  }
  png_write_info(context->Png, context->Info);
  // Rows holds full-width rows even for an interlaced image; this lets libpng pick the pixels of
  // each Adam7 pass from them.
  if (raw.Interlaced) {
    png_set_interlace_handling(context->Png);
  }
  png_write_image(context->Png, context->RowPointers);
  png_write_end(context->Png, nullptr);
}

bool RunGuarded(WriteContext* context) {
  // setjmp gives 0 on the direct call and 1 after OnError jumps, so a failed WriteStep comes out
  // here as false.
  if (setjmp(png_jmpbuf(context->Png)) != 0) {
    return false;
  }
  WriteStep(context);
  return true;
}

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(length)));
}

} // namespace

std::vector<std::uint8_t> ZELWriteRawPNG(const ZELRawPNG& raw) {
  std::vector<std::uint8_t> bytes;
  // The zero test must come first, since it guards the modulo. Ten bytes for three rows are
  // refused because no whole stride fits.
  if (raw.Height == 0 || raw.Rows.size() % raw.Height != 0) {
    return bytes;
  }
  // libpng takes pointers to mutable rows, hence the copy. It must not be resized once rowPointers
  // points into it.
  std::vector<std::uint8_t> rows = raw.Rows;
  const std::size_t stride = rows.size() / raw.Height;
  std::vector<png_bytep> rowPointers;
  for (unsigned int y = 0; y < raw.Height; ++y) {
    rowPointers.push_back(rows.data() + y * stride);
  }
  WriteContext context;
  context.Raw = &raw;
  context.RowPointers = rowPointers.data();
  context.Bytes = &bytes;
  context.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  context.Info = png_create_info_struct(context.Png);
  const bool written = RunGuarded(&context);
  png_destroy_write_struct(&context.Png, &context.Info);
  // libpng may have appended a signature and some chunks before it failed; they are dropped so
  // that no truncated file gets out.
  if (!written) {
    bytes.clear();
  }
  return bytes;
}

// Bytes 00 00 01 02 give 258. A read past the end throws std::out_of_range through at().
std::uint32_t ZELReadBigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return (std::uint32_t{bytes.at(offset)} << 24U) | (std::uint32_t{bytes.at(offset + 1)} << 16U) |
         (std::uint32_t{bytes.at(offset + 2)} << 8U) | std::uint32_t{bytes.at(offset + 3)};
}

void ZELWriteBigEndian32(std::vector<std::uint8_t>& bytes, std::size_t offset,
                         std::uint32_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value >> 24U);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 16U);
  bytes.at(offset + 2) = static_cast<std::uint8_t>(value >> 8U);
  bytes.at(offset + 3) = static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> ZELMakeChunk(const std::string& type,
                                       const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> chunk(8);
  ZELWriteBigEndian32(chunk, 0, static_cast<std::uint32_t>(data.size()));
  for (std::size_t i = 0; i < 4; ++i) {
    chunk[4 + i] = static_cast<std::uint8_t>(type.at(i));
  }
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC field must exist before ZELFixChunkCrc runs, because that writes through at() and does
  // not grow the vector.
  chunk.resize(chunk.size() + 4);
  ZELFixChunkCrc(chunk, 0);
  return chunk;
}

std::size_t ZELFindChunk(const std::vector<std::uint8_t>& bytes, const std::string& type,
                         std::size_t from) {
  // The 12 covers length, type and CRC. A chunk at 8 with 13 data bytes leads to the next one at
  // 33.
  for (std::size_t offset = from; offset + 12 <= bytes.size();
       offset += 12 + std::size_t{ZELReadBigEndian32(bytes, offset)}) {
    if (std::equal(type.begin(), type.end(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4))) {
      return offset;
    }
  }
  return std::string::npos;
}

void ZELFixChunkCrc(std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // The CRC covers type and data but not the length field. For a chunk at 8 with 13 data bytes it
  // runs over 17 bytes from 12 and is stored at 29.
  const std::size_t length = ZELReadBigEndian32(bytes, offset);
  ZELWriteBigEndian32(bytes, offset + 8 + length, Crc(bytes.data() + offset + 4, length + 4));
}
