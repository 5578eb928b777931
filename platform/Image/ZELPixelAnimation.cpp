#include "Image/ZELPixelAnimation.h"

#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"
#include "Image/ZELImagePNGHeader.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELFileIO.h"
#include "System/ZELRefPtr.h"

#include <cstring>
#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELPixelAnimation, ZELBaseUnknown, "ZELImage")

namespace {

constexpr std::uint8_t MngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t MhdrLength = 28;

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
  ZELImageChunk chunk;
  if (!ZELImageChunk::Read(bytes, length, sizeof MngSignature, chunk) || !chunk.Is("MHDR") ||
      chunk.Length != MhdrLength) {
    return E_FAIL;
  }
  const std::uint32_t width = ZELImageBigEndian::Read32(chunk.Data);
  const std::uint32_t height = ZELImageBigEndian::Read32(chunk.Data + 4);
  const std::uint32_t ticksPerSecond = ZELImageBigEndian::Read32(chunk.Data + 8);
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
      if (!ZELImageChunk::Read(bytes, length, offset, chunk)) {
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
      const std::uint32_t frameWidth = ZELImageBigEndian::Read32(chunk.Data);
      const std::uint32_t frameHeight = ZELImageBigEndian::Read32(chunk.Data + 4);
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
        if (!ZELImageChunk::Read(bytes, length, chunk.End, chunk) || chunk.Is("MEND")) {
          return E_FAIL;
        }
      }
      png.assign(ZELImagePNGHeader::Signature,
                 ZELImagePNGHeader::Signature + ZELImagePNGHeader::SignatureBytes);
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
  if (path == nullptr) {
    return E_POINTER;
  }
  std::vector<std::uint8_t> bytes;
  if (const std::error_code error =
          ZELReadFile(path, ZELPixelImage::MaxFileBytes, bytes, ZELLinkPolicy::Follow)) {
    return error == std::errc::not_enough_memory ? E_OUTOFMEMORY : E_FAIL;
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
  if (ticksPerSecond > ZELImageChunk::MaxLength || frames.size() > ZELImageChunk::MaxLength) {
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
    ZELImageBigEndian::Append32(header, width);
    ZELImageBigEndian::Append32(header, height);
    ZELImageBigEndian::Append32(header, ticksPerSecond);
    ZELImageBigEndian::Append32(header, 0);
    ZELImageBigEndian::Append32(header, frameCount);
    ZELImageBigEndian::Append32(header, frameCount);
    ZELImageBigEndian::Append32(header, transparency ? 0x0BU : 0x03U);
    ZELImageChunk::Append(bytes, "MHDR", header.data(), header.size());

    // 3. TERM: repeat the frames (action 3), show the last frame after the
    //    final iteration (0), no delay, unbounded iterations.
    const std::uint8_t term[10] = {3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    ZELImageChunk::Append(bytes, "TERM", term, sizeof term);

    // 4. Each frame as a PNG datastream without its signature.
    std::vector<std::uint8_t> png;
    for (const ZELPixelImage* frame : frames) {
      const HRESULT status = frame->EncodePNG(png);
      if (ZELFailed(status)) {
        bytes.clear();
        return status;
      }
      bytes.insert(bytes.end(), png.begin() + ZELImagePNGHeader::SignatureBytes, png.end());
    }

    // 5. MEND closes the stream.
    ZELImageChunk::Append(bytes, "MEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
