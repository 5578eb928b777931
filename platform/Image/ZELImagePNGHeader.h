#pragma once
// The opening of a PNG file: the signature, the one constant of it in the
// Image framework, and the IHDR chunk that must follow it (size, bit depth,
// colour type, interlacing). Reading it costs 33 bytes, so a reader can
// refuse a file by its declared size before it reads or allocates anything
// else. Not exported; the image store reads its cache files' headers with it.
//
//   const auto header = ZELImagePNGHeader::ReadFromDescriptor(fd);
//   if (header && header->Exceeds(maxSide, maxArea)) { /* refuse unread */ }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ZELImagePNGHeader {
public:
  static constexpr std::size_t SignatureBytes = 8;
  static constexpr std::uint8_t Signature[SignatureBytes] = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
  static constexpr std::size_t FieldBytes = 13;
  // The signature and the whole IHDR chunk: length, type, fields, CRC.
  static constexpr std::size_t Bytes = SignatureBytes + 4 + 4 + FieldBytes + 4;

  // The header at the start of `bytes`: none unless they open with the
  // signature and an IHDR chunk of 13 bytes whose CRC matches. The fields'
  // values are not judged here.
  [[nodiscard]] static std::optional<ZELImagePNGHeader> Read(const std::uint8_t* bytes,
                                                             std::size_t length);
  // As Read, for the first bytes of an open file (pread: its offset stays).
  [[nodiscard]] static std::optional<ZELImagePNGHeader> ReadFromDescriptor(int fileDescriptor);
  // Appends the signature and the IHDR chunk of an 8-bit, non-interlaced
  // picture of `colorType` (0 grey, 2 RGB, 6 RGBA).
  static void Append(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height,
                     std::uint8_t colorType);
  // True when `bytes` open with the signature.
  [[nodiscard]] static bool HasSignature(const std::uint8_t* bytes, std::size_t length);

  [[nodiscard]] std::uint32_t GetWidth() const { return Width; }
  [[nodiscard]] std::uint32_t GetHeight() const { return Height; }
  [[nodiscard]] std::uint8_t GetBitDepth() const { return BitDepth; }
  [[nodiscard]] std::uint8_t GetColorType() const { return ColorType; }
  [[nodiscard]] std::uint8_t GetInterlace() const { return Interlace; }
  // The compression and filter methods are both 0, the only ones there are.
  [[nodiscard]] bool HasStandardMethods() const { return Compression == 0 && Filter == 0; }
  // True when the declared picture is wider or higher than `maxSide` or has
  // more than `maxArea` pixels.
  [[nodiscard]] bool Exceeds(std::uint32_t maxSide, std::uint64_t maxArea) const;

private:
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t Compression = 0;
  std::uint8_t Filter = 0;
  std::uint8_t Interlace = 0;
};
