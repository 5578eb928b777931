#include "Image/ZELPixelAnimation.h"

#include "Image/ZELImageFileBytes.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELPixelAnimation, ZELBaseUnknown, "ZELImage")

namespace {

constexpr std::uint8_t MngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t MhdrLength = 28;
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFFU; // PNG and MNG lengths are 31-bit

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

void AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 24U));
  bytes.push_back(static_cast<std::uint8_t>(value >> 16U));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8U));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; chunks are far below that limit, but stay exact.
  while (length > 0) {
    const std::size_t piece = length < 0x40000000U ? length : 0x40000000U;
    crc = crc32(crc, bytes, static_cast<uInt>(piece));
    bytes += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

// One chunk of the stream: where it starts, its type and data.
struct Chunk {
  std::size_t Start = 0;
  std::size_t End = 0; // one past its CRC
  char Type[5] = {};
  const std::uint8_t* Data = nullptr;
  std::uint32_t Length = 0;

  [[nodiscard]] bool Is(const char* type) const { return std::memcmp(Type, type, 4) == 0; }
};

bool IsChunkLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads the chunk at `offset`: false when it runs past the input, its type
// is not four letters, or its CRC does not match.
bool ReadChunk(const std::uint8_t* bytes, std::size_t length, std::size_t offset, Chunk& chunk) {
  if (offset > length || length - offset < 12) {
    return false;
  }
  const std::uint32_t dataLength = ReadBigEndian32(bytes + offset);
  if (dataLength > MaxChunkLength || dataLength > length - offset - 12) {
    return false;
  }
  const std::uint8_t* type = bytes + offset + 4;
  for (int i = 0; i < 4; ++i) {
    if (!IsChunkLetter(type[i])) {
      return false;
    }
  }
  const std::uint8_t* data = type + 4;
  if (Crc32(type, std::size_t{dataLength} + 4) != ReadBigEndian32(data + dataLength)) {
    return false;
  }
  chunk.Start = offset;
  chunk.End = offset + 12 + dataLength;
  std::memcpy(chunk.Type, type, 4);
  chunk.Data = data;
  chunk.Length = dataLength;
  return true;
}

void AppendChunk(std::vector<std::uint8_t>& bytes, const char* type, const std::uint8_t* data,
                 std::size_t length) {
  AppendBigEndian32(bytes, static_cast<std::uint32_t>(length));
  const std::size_t typeStart = bytes.size();
  bytes.insert(bytes.end(), type, type + 4);
  if (length > 0) {
    bytes.insert(bytes.end(), data, data + length);
  }
  AppendBigEndian32(bytes, Crc32(bytes.data() + typeStart, length + 4));
}

} // namespace

ZELPixelAnimation::ZELPixelAnimation(unsigned int width, unsigned int height,
                                     unsigned int ticksPerSecond)
    : Width(width), Height(height), TicksPerSecond(ticksPerSecond) {}

ZELPixelAnimation::~ZELPixelAnimation() = default;

unsigned int ZELPixelAnimation::GetFrameCount() const {
  return static_cast<unsigned int>(Frames.size());
}

ZELPixelImage* ZELPixelAnimation::GetFrame(unsigned int index) const {
  return index < Frames.size() ? Frames[index].Get() : nullptr;
}

HRESULT ZELPixelAnimation::DecodeMNG(const std::uint8_t* bytes, std::size_t length,
                                     ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  if (bytes == nullptr && length != 0) {
    return E_POINTER;
  }

  // 1. Signature and MHDR, which must come first.
  if (length < sizeof MngSignature || std::memcmp(bytes, MngSignature, sizeof MngSignature) != 0) {
    return E_FAIL;
  }
  Chunk chunk;
  if (!ReadChunk(bytes, length, sizeof MngSignature, chunk) || !chunk.Is("MHDR") ||
      chunk.Length != MhdrLength) {
    return E_FAIL;
  }
  const std::uint32_t width = ReadBigEndian32(chunk.Data);
  const std::uint32_t height = ReadBigEndian32(chunk.Data + 4);
  const std::uint32_t ticksPerSecond = ReadBigEndian32(chunk.Data + 8);
  if (width == 0 || height == 0 || width > ZELPixelImage::MaxSide ||
      height > ZELPixelImage::MaxSide) {
    return E_FAIL;
  }

  auto result =
      ZELRefPtr<ZELPixelAnimation>::Adopt(new ZELPixelAnimation(width, height, ticksPerSecond));
  if (!result) {
    return E_OUTOFMEMORY;
  }

  try {
    // 2. Chunks up to MEND: each IHDR opens an embedded PNG datastream that
    //    runs to its IEND and becomes one frame; everything else is skipped.
    std::vector<std::uint8_t> png;
    std::size_t totalBytes = 0;
    std::size_t offset = chunk.End;
    for (;;) {
      if (!ReadChunk(bytes, length, offset, chunk)) {
        return E_FAIL;
      }
      if (chunk.Is("MEND")) {
        break;
      }
      if (!chunk.Is("IHDR")) {
        offset = chunk.End;
        continue;
      }

      // 3. The frame's declared size counts against the animation's budget
      //    before anything is decoded.
      if (chunk.Length != 13) {
        return E_FAIL;
      }
      const std::uint32_t frameWidth = ReadBigEndian32(chunk.Data);
      const std::uint32_t frameHeight = ReadBigEndian32(chunk.Data + 4);
      if (frameWidth == 0 || frameHeight == 0 || frameWidth > ZELPixelImage::MaxSide ||
          frameHeight > ZELPixelImage::MaxSide) {
        return E_FAIL;
      }
      totalBytes += std::size_t{frameWidth} * frameHeight * 4;
      if (totalBytes > MaxTotalBytes) {
        return E_FAIL;
      }

      // 4. Find the IEND, then hand signature + chunks to the PNG decoder.
      const std::size_t pngStart = chunk.Start;
      while (!chunk.Is("IEND")) {
        if (!ReadChunk(bytes, length, chunk.End, chunk) || chunk.Is("MEND")) {
          return E_FAIL;
        }
      }
      png.assign(PngSignature, PngSignature + sizeof PngSignature);
      png.insert(png.end(), bytes + pngStart, bytes + chunk.End);
      ZELRefPtr<ZELPixelImage> frame;
      const HRESULT status = ZELPixelImage::DecodePNG(png.data(), png.size(), frame.Out());
      if (ZELFailed(status)) {
        return status;
      }
      result->Frames.push_back(std::move(frame));
      offset = chunk.End;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  // 5. An animation without frames has nothing to show.
  if (result->Frames.empty()) {
    return E_FAIL;
  }
  *animation = result.Detach();
  return S_OK;
}

HRESULT ZELPixelAnimation::CreateFromFrames(const std::vector<ZELPixelImage*>& frames,
                                            unsigned int ticksPerSecond,
                                            ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  // 1. Frames present, non-empty RGBA32 of one size, within the budget.
  if (frames.empty() || frames.front() == nullptr) {
    return E_INVALIDARG;
  }
  const unsigned int width = frames.front()->GetWidth();
  const unsigned int height = frames.front()->GetHeight();
  std::size_t totalBytes = 0;
  for (const ZELPixelImage* frame : frames) {
    if (frame == nullptr || frame->IsEmpty() || frame->GetFormat() != ZELPixelImage_RGBA32 ||
        frame->GetWidth() != width || frame->GetHeight() != height) {
      return E_INVALIDARG;
    }
    totalBytes += frame->GetByteSize();
    if (totalBytes > MaxTotalBytes) {
      return E_INVALIDARG;
    }
  }

  // 2. The animation, then one reference on each frame.
  auto result =
      ZELRefPtr<ZELPixelAnimation>::Adopt(new ZELPixelAnimation(width, height, ticksPerSecond));
  if (!result) {
    return E_OUTOFMEMORY;
  }
  try {
    result->Frames.reserve(frames.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (ZELPixelImage* frame : frames) {
    result->Frames.push_back(ZELRefPtr<ZELPixelImage>::Retain(frame)); // no throw after the reserve
  }
  *animation = result.Detach();
  return S_OK;
}

HRESULT ZELPixelAnimation::ReadMNGFile(const char* path, ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  std::vector<std::uint8_t> bytes;
  const HRESULT status = ZELReadFileBytes(path, bytes);
  if (ZELFailed(status)) {
    return status;
  }
  return DecodeMNG(bytes.data(), bytes.size(), animation);
}

HRESULT ZELPixelAnimation::EncodeMNG(const std::vector<const ZELPixelImage*>& frames,
                                     unsigned int ticksPerSecond,
                                     std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  // 1. All frames present, non-empty and of one size.
  if (frames.empty() || frames.front() == nullptr) {
    return E_INVALIDARG;
  }
  const unsigned int width = frames.front()->GetWidth();
  const unsigned int height = frames.front()->GetHeight();
  bool transparency = false;
  for (const ZELPixelImage* frame : frames) {
    if (frame == nullptr || frame->IsEmpty() || frame->GetWidth() != width ||
        frame->GetHeight() != height) {
      return E_INVALIDARG;
    }
    transparency = transparency || frame->GetFormat() == ZELPixelImage_RGBA32;
  }
  if (ticksPerSecond > MaxChunkLength || frames.size() > MaxChunkLength) {
    return E_INVALIDARG;
  }

  try {
    // 2. Signature and MHDR: size, tick rate, layer count left open
    //    (0), frame count, play time (one tick per frame), and the
    //    simplicity profile: valid (bit 0), simple MNG features as TERM
    //    (bit 1), transparency (bit 3) when a frame has alpha.
    bytes.assign(MngSignature, MngSignature + sizeof MngSignature);
    const auto frameCount = static_cast<std::uint32_t>(frames.size());
    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    AppendBigEndian32(header, ticksPerSecond);
    AppendBigEndian32(header, 0);
    AppendBigEndian32(header, frameCount);
    AppendBigEndian32(header, frameCount);
    AppendBigEndian32(header, transparency ? 0x0BU : 0x03U);
    AppendChunk(bytes, "MHDR", header.data(), header.size());

    // 3. TERM: repeat the frames (action 3), show the last frame after the
    //    final iteration (0), no delay, unbounded iterations.
    const std::uint8_t term[10] = {3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    AppendChunk(bytes, "TERM", term, sizeof term);

    // 4. Each frame as a PNG datastream without its signature.
    std::vector<std::uint8_t> png;
    for (const ZELPixelImage* frame : frames) {
      const HRESULT status = frame->EncodePNG(png);
      if (ZELFailed(status)) {
        bytes.clear();
        return status;
      }
      bytes.insert(bytes.end(), png.begin() + sizeof PngSignature, png.end());
    }

    // 5. MEND closes the stream.
    AppendChunk(bytes, "MEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
