#pragma once
// A reference-counted animation: the frames of an MNG file as RGBA32 images,
// in play order, with the frame size and tick rate of its MHDR header. The
// animation owns one reference on each frame; GetFrame lends a frame, and a
// holder that keeps one takes its own reference.
//
// The MNG subset read and written is the one of simple animations (MNG-LC and
// MNG-VLC): the MNG signature, MHDR, any chunks that are skipped (TERM, FRAM,
// BACK, ...), one embedded PNG datastream (IHDR ... IEND, no signature) per
// frame, MEND. Every chunk's length is checked against the input and its CRC
// is verified; bad input gives null and a negative status, never a crash.
//
//   ZELRefPtr<ZELPixelAnimation> animation;
//   if (ZELSucceeded(ZELPixelAnimation::ReadMNGFile(path, animation.Out()))) {
//     ZELPixelImage* first = animation->GetFrame(0); // borrowed
//   }

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZELPixelImage;

class ZEL_PLATFORM_EXPORT ZELPixelAnimation : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELPixelAnimation)

public:
  // All frames together may hold at most this many pixel bytes (the size of
  // one image of MaxSide x MaxSide RGBA), so a small file cannot demand
  // unbounded memory.
  static constexpr std::size_t MaxTotalBytes = std::size_t{1} << 30U;

  ZELPixelAnimation(const ZELPixelAnimation&) = delete;
  ZELPixelAnimation& operator=(const ZELPixelAnimation&) = delete;
  ~ZELPixelAnimation() override;

  // A new animation with one reference and S_OK, or null and E_POINTER (null
  // argument), E_OUTOFMEMORY, or E_FAIL (missing file, bad data, no frame, a
  // frame size of zero or beyond ZELPixelImage::MaxSide). The file is read
  // as ReadPNGFile reads one.
  [[nodiscard]] static HRESULT ReadMNGFile(const char* path, ZELPixelAnimation** animation);
  [[nodiscard]] static HRESULT DecodeMNG(const std::uint8_t* bytes, std::size_t length,
                                         ZELPixelAnimation** animation);
  // Replaces `bytes` with an MNG-LC stream: MHDR with the first frame's size,
  // a TERM that loops forever, then each frame as a PNG datastream in its own
  // format, one tick per frame. Every frame must be a non-empty image of the
  // same size (else E_INVALIDARG and `bytes` empty).
  [[nodiscard]] static HRESULT EncodeMNG(const std::vector<const ZELPixelImage*>& frames,
                                         unsigned int ticksPerSecond,
                                         std::vector<std::uint8_t>& bytes);

  // A new animation with one reference and S_OK, showing `frames` in order at
  // `ticksPerSecond`, with the frames' size. The frames are shared, not
  // copied: the animation takes its own reference on each, and the caller
  // keeps its own. Every frame must be a non-empty RGBA32 image of the first
  // one's size, and all of them together within MaxTotalBytes (else
  // E_INVALIDARG); E_POINTER for a null argument, E_OUTOFMEMORY. Making one
  // is a single allocation, the animation object.
  [[nodiscard]] static HRESULT CreateFromFrames(const std::vector<ZELPixelImage*>& frames,
                                                unsigned int ticksPerSecond,
                                                ZELPixelAnimation** animation);

  [[nodiscard]] unsigned int GetFrameCount() const;
  // The frame at `index` (borrowed, no reference added), or null out of range.
  [[nodiscard]] ZELPixelImage* GetFrame(unsigned int index) const;
  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }
  [[nodiscard]] unsigned int GetTicksPerSecond() const { return TicksPerSecond; }

private:
  ZELPixelAnimation(unsigned int width, unsigned int height, unsigned int ticksPerSecond);

  unsigned int Width = 0;
  unsigned int Height = 0;
  unsigned int TicksPerSecond = 0;
  std::vector<ZELRefPtr<ZELPixelImage>> Frames;
};
