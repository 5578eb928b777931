#include "Image/ZELPixelAnimation.h"

#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"
#include "Image/ZELImagePNGHeader.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELFileIO.h"
#include "System/ZELRefPtr.h"

#include <cstring>
#include <new>
#include <optional>
#include <utility>

ZEL_DEFINE_CLASS(ZELPixelAnimation, ZELBaseUnknown, "ZELImage")

namespace {

constexpr std::uint8_t MngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t MhdrLength = 28;

struct MngHeader {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t TicksPerSecond = 0;
  std::size_t End = 0; // where the chunks after MHDR start
};

// The signature and MHDR, which must come first, or none.
std::optional<MngHeader> ReadMngHeader(const std::uint8_t* bytes, std::size_t length) {
  if (length < sizeof MngSignature || std::memcmp(bytes, MngSignature, sizeof MngSignature) != 0) {
    return std::nullopt;
  }
  ZELImageChunk chunk;
  if (!ZELImageChunk::Read(bytes, length, sizeof MngSignature, chunk) || !chunk.Is("MHDR") ||
      chunk.Length != MhdrLength) {
    return std::nullopt;
  }
  MngHeader header;
  header.Width = ZELImageBigEndian::Read32(chunk.Data);
  header.Height = ZELImageBigEndian::Read32(chunk.Data + 4);
  header.TicksPerSecond = ZELImageBigEndian::Read32(chunk.Data + 8);
  header.End = chunk.End;
  if (header.Width == 0 || header.Height == 0 || header.Width > ZELPixelImage::MaxSide ||
      header.Height > ZELPixelImage::MaxSide) {
    return std::nullopt;
  }
  return header;
}

// The frame whose embedded PNG datastream opens with the IHDR `chunk` and
// runs to its IEND, where `chunk` is left. Its declared size counts against
// the animation's budget (`totalBytes` so far) before anything is decoded.
// `png` is room for the datastream behind a PNG signature.
HRESULT DecodeFrame(const std::uint8_t* bytes, std::size_t length, ZELImageChunk& chunk,
                    std::size_t& totalBytes, std::vector<std::uint8_t>& png,
                    ZELRefPtr<ZELPixelImage>& frame) {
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
  if (totalBytes > ZELPixelAnimation::MaxTotalBytes) {
    return E_FAIL;
  }
  const std::size_t pngStart = chunk.Start;
  while (!chunk.Is("IEND")) {
    if (!ZELImageChunk::Read(bytes, length, chunk.End, chunk) || chunk.Is("MEND")) {
      return E_FAIL;
    }
  }
  png.assign(ZELImagePNGHeader::Signature,
             ZELImagePNGHeader::Signature + ZELImagePNGHeader::SignatureBytes);
  png.insert(png.end(), bytes + pngStart, bytes + chunk.End);
  return ZELPixelImage::DecodePNG(png.data(), png.size(), frame.Out());
}

// True when every frame is there, not empty and of the first one's size;
// `transparency` tells whether any has alpha.
bool AreFramesOfOneSize(const std::vector<const ZELPixelImage*>& frames, bool& transparency) {
  if (frames.empty() || frames.front() == nullptr) {
    return false;
  }
  const unsigned int width = frames.front()->GetWidth();
  const unsigned int height = frames.front()->GetHeight();
  transparency = false;
  for (const ZELPixelImage* frame : frames) {
    if (frame == nullptr || frame->IsEmpty() || frame->GetWidth() != width ||
        frame->GetHeight() != height) {
      return false;
    }
    transparency = transparency || frame->GetFormat() == ZELPixelImage_RGBA32;
  }
  return true;
}

// The signature, MHDR and TERM of an animation of `frameCount` frames like
// `first`.
void AppendMngHead(std::vector<std::uint8_t>& bytes, const ZELPixelImage& first,
                   unsigned int ticksPerSecond, std::uint32_t frameCount, bool transparency) {
  bytes.assign(MngSignature, MngSignature + sizeof MngSignature);
  std::vector<std::uint8_t> header;
  ZELImageBigEndian::Append32(header, first.GetWidth());
  ZELImageBigEndian::Append32(header, first.GetHeight());
  ZELImageBigEndian::Append32(header, ticksPerSecond);
  ZELImageBigEndian::Append32(header, 0);          // layer count: left open
  ZELImageBigEndian::Append32(header, frameCount); // frame count
  ZELImageBigEndian::Append32(header, frameCount); // play time: one tick per frame
  // Simplicity profile: valid (bit 0), simple MNG features as TERM (bit 1),
  // transparency (bit 3) when a frame has alpha.
  ZELImageBigEndian::Append32(header, transparency ? 0x0BU : 0x03U);
  ZELImageChunk::Append(bytes, "MHDR", header.data(), header.size());
  // TERM: repeat the frames (action 3), show the last frame after the final
  // iteration (0), no delay, unbounded iterations.
  const std::uint8_t term[10] = {3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  ZELImageChunk::Append(bytes, "TERM", term, sizeof term);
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
  const std::optional<MngHeader> header = ReadMngHeader(bytes, length);
  if (!header) {
    return E_FAIL;
  }
  auto result = ZELRefPtr<ZELPixelAnimation>::Adopt(
      new ZELPixelAnimation(header->Width, header->Height, header->TicksPerSecond));
  if (!result) {
    return E_OUTOFMEMORY;
  }
  try {
    // Chunks up to MEND: each IHDR opens an embedded PNG datastream that
    // becomes one frame; everything else is skipped.
    std::vector<std::uint8_t> png;
    std::size_t totalBytes = 0;
    ZELImageChunk chunk;
    for (std::size_t offset = header->End;; offset = chunk.End) {
      if (!ZELImageChunk::Read(bytes, length, offset, chunk)) {
        return E_FAIL;
      }
      if (chunk.Is("MEND")) {
        break;
      }
      if (!chunk.Is("IHDR")) {
        continue;
      }
      ZELRefPtr<ZELPixelImage> frame;
      const HRESULT status = DecodeFrame(bytes, length, chunk, totalBytes, png, frame);
      if (ZELFailed(status)) {
        return status;
      }
      result->Frames.push_back(std::move(frame));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (result->Frames.empty()) {
    return E_FAIL; // nothing to show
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
  // Frames present, non-empty RGBA32 of one size, within the budget.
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

  // The animation, then one reference on each frame.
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
  bool transparency = false;
  if (!AreFramesOfOneSize(frames, transparency) || ticksPerSecond > ZELImageChunk::MaxLength ||
      frames.size() > ZELImageChunk::MaxLength) {
    return E_INVALIDARG;
  }
  try {
    AppendMngHead(bytes, *frames.front(), ticksPerSecond, static_cast<std::uint32_t>(frames.size()),
                  transparency);
    // Each frame as a PNG datastream without its signature.
    std::vector<std::uint8_t> png;
    for (const ZELPixelImage* frame : frames) {
      const HRESULT status = frame->EncodePNG(png);
      if (ZELFailed(status)) {
        bytes.clear();
        return status;
      }
      bytes.insert(bytes.end(), png.begin() + ZELImagePNGHeader::SignatureBytes, png.end());
    }
    ZELImageChunk::Append(bytes, "MEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
