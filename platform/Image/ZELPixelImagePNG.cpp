// The PNG codec of ZELPixelImage, on libpng.
//
// libpng reports errors by longjmp from its error callback. Only one small
// frame, RunGuarded, calls setjmp; it holds nothing but its parameters. The
// steps it runs (ReadStep, WriteStep) and the callbacks keep only trivially
// destructible locals, so a longjmp skips no destructor, and all state that
// must survive the jump lives in a context struct in the caller's frame,
// which the jump does not leave.
//
// Level 0 writes a layout of its own within the PNG standard (a stored
// block per row); the cache files (EncodeCachePNG) have another, which
// ZELImageBandedPNG writes and reads without libpng; everything else goes
// through libpng.
#include "Image/ZELImageBandedPNG.h"
#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"
#include "Image/ZELImagePNGHeader.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAtomicOutputFile.h"
#include "System/ZELFileIO.h"
#include "System/ZELRefPtr.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

// ---- shared ---------------------------------------------------------------

[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

// Warnings (ignored ancillary data, benign errors) are no business of the
// caller's stderr.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

bool RunGuarded(png_structp png, void (*step)(void*), void* context) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  step(context);
  return true;
}

// ---- reading --------------------------------------------------------------

// Deflate shrinks data at best 1032 to 1 (a 258-byte match in two bits).
constexpr std::uint64_t MaxDeflateRatio = 1032;
// What libpng may allocate for one ancillary chunk's decompressed data
// (text, colour profiles), unless the file itself is larger.
constexpr std::size_t MinChunkAllocation = std::size_t{1} << 20U;

struct ReadContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const std::uint8_t* Bytes = nullptr;
  std::size_t Length = 0;
  std::size_t Offset = 0;
  std::uint64_t ImageDataBytes = 0; // of all IDAT chunks together
  ZELRefPtr<ZELPixelImage> Image;   // released unless handed to the caller
  HRESULT Status = E_FAIL;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* context = static_cast<ReadContext*>(png_get_io_ptr(png));
  if (count > context->Length - context->Offset) {
    png_error(png, "truncated PNG data");
  }
  std::memcpy(out, context->Bytes + context->Offset, count);
  context->Offset += count;
}

// Reads the header. libpng refuses sides beyond the limit while reading
// IHDR, so an absurd declared size never reaches an allocation, and
// decompresses no ancillary chunk into more than the file's size (or 1 MiB).
// The image data must be able to hold the declared pixels, so that a few
// bytes claiming a huge image are refused before its pixels are allocated.
void ReadHeader(ReadContext& context) {
  png_structp png = context.Png;
  png_infop info = context.Info;
  png_set_read_fn(png, &context, ReadFromMemory);
  png_set_user_limits(png, ZELPixelImage::MaxSide, ZELPixelImage::MaxSide);
  png_set_chunk_malloc_max(png, std::max(context.Length, MinChunkAllocation));
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > ZELPixelImage::MaxSide ||
      height > ZELPixelImage::MaxSide) {
    png_error(png, "image size out of range");
  }
  const std::uint64_t pixelBits =
      std::uint64_t{width} * height * png_get_bit_depth(png, info) * png_get_channels(png, info);
  if (pixelBits / 8 > context.ImageDataBytes * MaxDeflateRatio) {
    png_error(png, "image data too short for the declared size");
  }
}

// Transformations to 8-bit RGBA: palette and low bit depths expand, tRNS
// becomes alpha, 16-bit keeps the high byte, grey spreads to RGB, and an
// opaque alpha is added where none exists. Gives the number of passes over
// the rows.
int SetRgbaTransformations(png_structp png, png_infop info) {
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{png_get_image_width(png, info)} * 4) {
    png_error(png, "unexpected row layout");
  }
  return passes;
}

void ReadStep(void* opaque) {
  auto* context = static_cast<ReadContext*>(opaque);
  png_structp png = context->Png;
  ReadHeader(*context);
  const int passes = SetRgbaTransformations(png, context->Info);
  // The pixels, straight into the image; interlaced data takes several
  // passes over the same rows.
  const png_uint_32 width = png_get_image_width(png, context->Info);
  const png_uint_32 height = png_get_image_height(png, context->Info);
  *context->Image.Out() = ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32);
  if (!context->Image) {
    context->Status = E_OUTOFMEMORY;
    png_error(png, "out of memory");
  }
  std::uint8_t* pixels = context->Image->GetPixels();
  const std::size_t stride = context->Image->GetRowStride();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, pixels + y * stride, nullptr);
    }
  }
  // The rest of the stream up to IEND, so that truncation or a bad CRC after
  // the image data is caught too.
  png_read_end(png, nullptr);
  context->Status = S_OK;
}

// ---- writing --------------------------------------------------------------

struct WriteContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const ZELPixelImage* Image = nullptr;
  int CompressionLevel = -1;
  std::vector<std::uint8_t>* Bytes = nullptr;
};

void WriteToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    context->Bytes->insert(context->Bytes->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  // Outside the handler: a longjmp must not leave a catch block.
  if (!stored) {
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp /*png*/) {}

int PngColorTypeOf(ZELPixelImageFormat format) {
  switch (format) {
  case ZELPixelImage_L8:
    return PNG_COLOR_TYPE_GRAY;
  case ZELPixelImage_RGB24:
    return PNG_COLOR_TYPE_RGB;
  case ZELPixelImage_RGBA32:
    return PNG_COLOR_TYPE_RGB_ALPHA;
  }
  return PNG_COLOR_TYPE_RGB_ALPHA;
}

// Filtering costs time and buys little when zlib hardly compresses anyway.
int PngFiltersFor(int compressionLevel) {
  if (compressionLevel == 0 || compressionLevel == 1) {
    return PNG_FILTER_NONE;
  }
  if (compressionLevel == 2 || compressionLevel == 3) {
    return PNG_FILTER_SUB;
  }
  return PNG_ALL_FILTERS;
}

void WriteStep(void* opaque) {
  auto* context = static_cast<WriteContext*>(opaque);
  png_structp png = context->Png;
  png_infop info = context->Info;
  const ZELPixelImage* image = context->Image;

  // Header and compression settings.
  png_set_write_fn(png, context, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, image->GetWidth(), image->GetHeight(), 8,
               PngColorTypeOf(image->GetFormat()), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, context->CompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PngFiltersFor(context->CompressionLevel));
  png_write_info(png, info);

  // Rows as stored: every format is 8 bits per channel without padding.
  const std::uint8_t* pixels = image->GetPixels();
  const std::size_t stride = image->GetRowStride();
  for (unsigned int y = 0; y < image->GetHeight(); ++y) {
    png_write_row(png, pixels + y * stride);
  }
  png_write_end(png, nullptr);
}

// ---- the stored layout ----------------------------------------------------
//
// The signature, IHDR, one IDAT chunk whose zlib stream holds each row (its
// filter byte None, then its pixels) in a stored deflate block of its own,
// and IEND. Every byte but the pixels and the two checksums follows from the
// picture's size and format, so that a reader checks those bytes by value
// and reads the pixels of each row straight into place.

constexpr std::size_t MaxStoredBlock = 65535; // the most a stored deflate block holds
constexpr std::size_t SignatureBytes = ZELImagePNGHeader::SignatureBytes;
constexpr std::size_t HeaderChunkBytes = ZELImagePNGHeader::Bytes - SignatureBytes; // IHDR
// The signature, IHDR, the IDAT chunk's length and type and the zlib header.
constexpr std::size_t HeadBytes = SignatureBytes + HeaderChunkBytes + 4 + 4 + 2;
constexpr std::size_t RowPrefixBytes = 5 + 1;    // the block's header, the row's filter byte
constexpr std::size_t TrailerBytes = 4 + 4 + 12; // adler32, the IDAT chunk's CRC, IEND
constexpr std::uint8_t EndChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

struct StoredLayout {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t ColorType = 0;
  std::size_t RowBytes = 0;    // the pixels of one row
  std::uint64_t DataBytes = 0; // the IDAT chunk's data: the zlib stream
  std::uint64_t FileBytes = 0;
};

// The layout of a picture, or none when a row does not fit in one block.
std::optional<StoredLayout> StoredLayoutOf(std::uint32_t width, std::uint32_t height,
                                           ZELPixelImageFormat format) {
  if (width == 0 || height == 0 || width > ZELPixelImage::MaxSide ||
      height > ZELPixelImage::MaxSide) {
    return std::nullopt;
  }
  const unsigned int bytesPerPixel = format == ZELPixelImage_L8      ? 1U
                                     : format == ZELPixelImage_RGB24 ? 3U
                                                                     : 4U;
  StoredLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.ColorType = static_cast<std::uint8_t>(PngColorTypeOf(format));
  layout.RowBytes = std::size_t{width} * bytesPerPixel;
  if (layout.RowBytes + 1 > MaxStoredBlock) {
    return std::nullopt;
  }
  const std::uint64_t rows = std::uint64_t{height} * (RowPrefixBytes + layout.RowBytes);
  layout.DataBytes = 2 + rows + 4; // zlib header, blocks, adler32
  layout.FileBytes = HeadBytes + rows + TrailerBytes;
  return layout;
}

// The HeadBytes that open a file of the layout.
void PutHead(std::uint8_t* out, const StoredLayout& layout) {
  std::memcpy(out, ZELImagePNGHeader::Signature, SignatureBytes);
  std::uint8_t* header = out + SignatureBytes;
  ZELImageBigEndian::Put32(header, 13);
  std::memcpy(header + 4, "IHDR", 4);
  ZELImageBigEndian::Put32(header + 8, layout.Width);
  ZELImageBigEndian::Put32(header + 12, layout.Height);
  // 8 bits, the colour type, deflate, the standard filters, no interlacing
  const std::uint8_t fields[5] = {8, layout.ColorType, 0, 0, 0};
  std::memcpy(header + 16, fields, sizeof fields);
  ZELImageBigEndian::Put32(header + 21, libdeflate_crc32(0, header + 4, 4 + 13));
  std::uint8_t* data = header + HeaderChunkBytes;
  ZELImageBigEndian::Put32(data, static_cast<std::uint32_t>(layout.DataBytes));
  std::memcpy(data + 4, "IDAT", 4);
  data[8] = 0x78; // zlib: deflate with a 32 KiB window,
  data[9] = 0x01; // the fastest level, no dictionary; (0x78 * 256 + 0x01) % 31 == 0
}

// The stored block's header (final or not, then its length and the
// length's complement, both little-endian) and the row's filter byte.
void PutRowPrefix(std::uint8_t* out, const StoredLayout& layout, bool last) {
  const auto length = static_cast<std::uint16_t>(layout.RowBytes + 1);
  const auto complement = static_cast<std::uint16_t>(~length);
  out[0] = last ? 1 : 0; // BFINAL, then BTYPE 00: stored
  out[1] = static_cast<std::uint8_t>(length);
  out[2] = static_cast<std::uint8_t>(length >> 8U);
  out[3] = static_cast<std::uint8_t>(complement);
  out[4] = static_cast<std::uint8_t>(complement >> 8U);
  out[5] = PNG_FILTER_VALUE_NONE;
}

// The zlib stream's adler32 carried over one row: its filter byte, zero,
// then its pixels. A zero byte leaves the first sum as it is and adds it to
// the second.
std::uint32_t AdlerOfRow(std::uint32_t adler, const std::uint8_t* pixels, std::size_t count) {
  constexpr std::uint32_t modulus = 65521;
  const std::uint32_t sum1 = adler & 0xFFFFU;
  const std::uint32_t sum2 = ((adler >> 16U) + sum1) % modulus;
  return libdeflate_adler32((sum2 << 16U) | sum1, pixels, count);
}

HRESULT EncodeStored(const ZELPixelImage& image, const StoredLayout& layout,
                     std::vector<std::uint8_t>& bytes) {
  try {
    bytes.resize(layout.FileBytes);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_FAIL;
  }
  // Signature, IHDR, the start of IDAT.
  std::uint8_t* out = bytes.data();
  PutHead(out, layout);
  out += HeadBytes;
  const std::uint8_t* pixels = image.GetPixels();
  std::uint32_t adler = 1;
  for (std::uint32_t y = 0; y < layout.Height; ++y) {
    const std::uint8_t* row = pixels + std::size_t{y} * layout.RowBytes;
    PutRowPrefix(out, layout, y + 1 == layout.Height);
    std::memcpy(out + RowPrefixBytes, row, layout.RowBytes);
    adler = AdlerOfRow(adler, row, layout.RowBytes);
    out += RowPrefixBytes + layout.RowBytes;
  }
  // The zlib checksum, the chunk's CRC over its type and data, IEND.
  ZELImageBigEndian::Put32(out, adler);
  const std::uint8_t* dataType = bytes.data() + SignatureBytes + HeaderChunkBytes + 4;
  ZELImageBigEndian::Put32(out + 4, libdeflate_crc32(0, dataType, 4 + layout.DataBytes));
  std::memcpy(out + 8, EndChunk, sizeof EndChunk);
  return S_OK;
}

// Every chunk up to IEND must lie within the input, before libpng reads
// (and allocates for) any declared length; `imageDataBytes` counts the bytes
// of the IDAT chunks. False when a chunk does not.
bool CountImageData(const std::uint8_t* bytes, std::size_t length, std::uint64_t& imageDataBytes) {
  ZELImageChunk chunk;
  for (std::size_t at = 8;; at = chunk.End) {
    if (!ZELImageChunk::Read(bytes, length, at, chunk)) {
      return false;
    }
    if (chunk.Is("IEND")) {
      return true;
    }
    if (chunk.Is("IDAT")) {
      imageDataBytes += chunk.Length;
    }
  }
}

} // namespace

HRESULT ZELPixelImage::DecodePNG(const std::uint8_t* bytes, std::size_t length,
                                 ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  if (bytes == nullptr && length != 0) {
    return E_POINTER;
  }
  if (!ZELImagePNGHeader::HasSignature(bytes, length)) {
    return E_FAIL;
  }
  // The cache files' layout first: the bands on several threads.
  ZELRefPtr<ZELPixelImage> banded;
  switch (ZELImageBandedPNG::Decode(bytes, length, banded)) {
  case ZELImageBandedPNG::Outcome::Decoded:
    *image = banded.Detach();
    return S_OK;
  case ZELImageBandedPNG::Outcome::Corrupt:
    return E_FAIL;
  case ZELImageBandedPNG::Outcome::OutOfMemory:
    return E_OUTOFMEMORY;
  case ZELImageBandedPNG::Outcome::OtherLayout:
    break;
  }

  ReadContext context;
  if (!CountImageData(bytes, length, context.ImageDataBytes)) {
    return E_FAIL;
  }
  context.Bytes = bytes;
  context.Length = length;
  context.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (context.Png == nullptr) {
    return E_OUTOFMEMORY;
  }
  context.Info = png_create_info_struct(context.Png);
  if (context.Info == nullptr) {
    png_destroy_read_struct(&context.Png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }

  const bool decoded = RunGuarded(context.Png, ReadStep, &context);
  png_destroy_read_struct(&context.Png, &context.Info, nullptr);
  if (!decoded) {
    return ZELFailed(context.Status) ? context.Status : E_FAIL;
  }
  *image = context.Image.Detach();
  return S_OK;
}

HRESULT ZELPixelImage::ReadPNGFile(const char* path, ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  if (path == nullptr) {
    return E_POINTER;
  }
  std::vector<std::uint8_t> bytes;
  if (const std::error_code error = ZELReadFile(path, MaxFileBytes, bytes, ZELLinkPolicy::Follow)) {
    return error == std::errc::not_enough_memory ? E_OUTOFMEMORY : E_FAIL;
  }
  return DecodePNG(bytes.data(), bytes.size(), image);
}

HRESULT ZELPixelImage::ReadPNGFromDescriptor(int fileDescriptor, std::uint64_t size,
                                             ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  if (ZELReadAt(fileDescriptor, 0, bytes)) {
    return E_FAIL;
  }
  return DecodePNG(bytes.data(), bytes.size(), image);
}

HRESULT ZELPixelImage::EncodePNG(std::vector<std::uint8_t>& bytes, int compressionLevel) const {
  bytes.clear();
  if (IsEmpty() || compressionLevel < -1 || compressionLevel > 9) {
    return E_INVALIDARG;
  }
  if (GetPixels() == nullptr) {
    return E_OUTOFMEMORY; // a uniform image whose rows cannot be made
  }

  if (compressionLevel == 0) {
    if (const auto layout = StoredLayoutOf(Width, Height, Format)) {
      return EncodeStored(*this, *layout, bytes);
    }
  }

  WriteContext context;
  context.Image = this;
  context.CompressionLevel = compressionLevel;
  context.Bytes = &bytes;
  context.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (context.Png == nullptr) {
    return E_OUTOFMEMORY;
  }
  context.Info = png_create_info_struct(context.Png);
  if (context.Info == nullptr) {
    png_destroy_write_struct(&context.Png, nullptr);
    return E_OUTOFMEMORY;
  }

  const bool encoded = RunGuarded(context.Png, WriteStep, &context);
  png_destroy_write_struct(&context.Png, &context.Info);
  if (!encoded) {
    bytes.clear();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT ZELPixelImage::EncodeCachePNG(std::vector<std::uint8_t>& bytes,
                                      int compressionLevel) const {
  if (compressionLevel == 0) {
    return EncodePNG(bytes, 0);
  }
  bytes.clear();
  if (IsEmpty() || compressionLevel < -1 || compressionLevel > 9) {
    return E_INVALIDARG;
  }
  return ZELImageBandedPNG::Encode(*this, compressionLevel, bytes);
}

HRESULT ZELPixelImage::WritePNGFile(const char* path, int compressionLevel) const {
  if (path == nullptr) {
    return E_POINTER;
  }
  std::vector<std::uint8_t> bytes;
  const HRESULT status = EncodePNG(bytes, compressionLevel);
  if (ZELFailed(status)) {
    return status;
  }
  ZELAtomicOutputFile file(path);
  return file.Write(bytes) || file.Commit() ? E_FAIL : S_OK;
}
