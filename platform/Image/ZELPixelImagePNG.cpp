// The PNG codec of ZELPixelImage, on libpng.
//
// libpng reports errors by longjmp from its error callback. Only one small
// frame, RunGuarded, calls setjmp; it holds nothing but its parameters. The
// steps it runs (ReadStep, WriteStep) and the callbacks keep only trivially
// destructible locals, so a longjmp skips no destructor, and all state that
// must survive the jump lives in a context struct in the caller's frame,
// which the jump does not leave.
#include "Image/ZELImageFileBytes.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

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

struct ReadContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const std::uint8_t* Bytes = nullptr;
  std::size_t Length = 0;
  std::size_t Offset = 0;
  ZELRefPtr<ZELPixelImage> Image; // released unless handed to the caller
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

void ReadStep(void* opaque) {
  auto* context = static_cast<ReadContext*>(opaque);
  png_structp png = context->Png;
  png_infop info = context->Info;

  // 1. Header: libpng refuses sides beyond the limit while reading IHDR, so
  //    an absurd declared size never reaches an allocation.
  png_set_read_fn(png, context, ReadFromMemory);
  png_set_user_limits(png, ZELPixelImage::MaxSide, ZELPixelImage::MaxSide);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > ZELPixelImage::MaxSide ||
      height > ZELPixelImage::MaxSide) {
    png_error(png, "image size out of range");
  }

  // 2. Transformations to 8-bit RGBA: palette and low bit depths expand, tRNS
  //    becomes alpha, 16-bit keeps the high byte, grey spreads to RGB, and an
  //    opaque alpha is added where none exists.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    png_error(png, "unexpected row layout");
  }

  // 3. Pixels, straight into the image; interlaced data takes several passes
  //    over the same rows.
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

  // 4. The rest of the stream up to IEND, so that truncation or a bad CRC
  //    after the image data is caught too.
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

  // 1. Header and compression settings.
  png_set_write_fn(png, context, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, image->GetWidth(), image->GetHeight(), 8,
               PngColorTypeOf(image->GetFormat()), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, context->CompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PngFiltersFor(context->CompressionLevel));
  png_write_info(png, info);

  // 2. Rows as stored: every format is 8 bits per channel without padding.
  const std::uint8_t* pixels = image->GetPixels();
  const std::size_t stride = image->GetRowStride();
  for (unsigned int y = 0; y < image->GetHeight(); ++y) {
    png_write_row(png, pixels + y * stride);
  }
  png_write_end(png, nullptr);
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
  if (length < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
    return E_FAIL;
  }

  ReadContext context;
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
  std::vector<std::uint8_t> bytes;
  const HRESULT status = ZELReadFileBytes(path, bytes);
  if (ZELFailed(status)) {
    return status;
  }
  return DecodePNG(bytes.data(), bytes.size(), image);
}

HRESULT ZELPixelImage::EncodePNG(std::vector<std::uint8_t>& bytes, int compressionLevel) const {
  bytes.clear();
  if (IsEmpty() || compressionLevel < -1 || compressionLevel > 9) {
    return E_INVALIDARG;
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

HRESULT ZELPixelImage::WritePNGFile(const char* path, int compressionLevel) const {
  if (path == nullptr) {
    return E_POINTER;
  }
  std::vector<std::uint8_t> bytes;
  const HRESULT status = EncodePNG(bytes, compressionLevel);
  if (ZELFailed(status)) {
    return status;
  }
  return ZELWriteFileBytes(path, bytes);
}
