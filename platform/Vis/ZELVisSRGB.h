#pragma once
// Conversions between sRGB bytes and linear light, by table: a 256-entry
// decode to float (and to 16 bits, for textures) and an encode indexed by
// the top bits of the float, exact to within a tenth of a level (every
// byte decoded and encoded again comes back unchanged). Alpha is linear in
// both forms (a byte over 255). The tables are made once, on the first
// Get(), and read from any thread after; a drawing asks for them once per
// span, not per pixel.
//
//   const ZELVisSRGB& srgb = ZELVisSRGB::Get();
//   ZELVisLinearColor texel = srgb.ToLinear(vertexColor);
//   srgb.ToBytes(shaded, row + 4 * x); // red, green, blue, alpha

#include "System/ZELPlatformExport.h"
#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisVertexColor.h"

#include <array>
#include <bit>
#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELVisSRGB {
public:
  // The tables, made on the first call (safe from any thread).
  [[nodiscard]] static const ZELVisSRGB& Get();

  // The exact transfer functions of sRGB, for the tables and for tests.
  [[nodiscard]] static double DecodeExactly(double encoded);
  [[nodiscard]] static double EncodeExactly(double linear);

  [[nodiscard]] float ToLinear(std::uint8_t encoded) const { return Linear[encoded]; }
  // Linear light scaled to 0-65535, rounded.
  [[nodiscard]] std::uint16_t ToLinear16(std::uint8_t encoded) const { return Linear16[encoded]; }
  [[nodiscard]] ZELVisLinearColor ToLinear(const ZELVisVertexColor& color) const {
    return {Linear[color.Red], Linear[color.Green], Linear[color.Blue],
            static_cast<float>(color.Alpha) * (1.0F / 255.0F)};
  }

  // Linear light to the nearest sRGB byte; below 0 and NaN give 0, 1 and
  // above give 255.
  [[nodiscard]] std::uint8_t ToByte(float linear) const {
    // Clamped first so that the index stays in the table; NaN fails the
    // first comparison and goes to the bottom.
    const float low = std::bit_cast<float>(FirstBits);
    const float high = std::bit_cast<float>(OneBits - 1U);
    linear = linear > low ? linear : low;
    linear = linear < high ? linear : high;
    return Encoded[(std::bit_cast<std::uint32_t>(linear) - FirstBits) >> DroppedBits];
  }
  // A linear alpha to its byte, rounded and clamped.
  [[nodiscard]] static std::uint8_t AlphaToByte(float alpha) {
    alpha = alpha > 0.0F ? alpha : 0.0F; // NaN goes to 0
    alpha = alpha < 1.0F ? alpha : 1.0F;
    return static_cast<std::uint8_t>(alpha * 255.0F + 0.5F);
  }
  // The colour as four bytes, red first, as a picture stores it.
  void ToBytes(const ZELVisLinearColor& color, std::uint8_t* rgba) const {
    rgba[0] = ToByte(color.Red);
    rgba[1] = ToByte(color.Green);
    rgba[2] = ToByte(color.Blue);
    rgba[3] = AlphaToByte(color.Alpha);
  }
  [[nodiscard]] ZELVisVertexColor ToVertexColor(const ZELVisLinearColor& color) const {
    return {ToByte(color.Red), ToByte(color.Green), ToByte(color.Blue), AlphaToByte(color.Alpha)};
  }

private:
  ZELVisSRGB();

  // The encode table covers [2^-13, 1): below, every value encodes to 0
  // (sRGB 0.4); each power of two is cut into 2^9 steps of the mantissa.
  static constexpr std::uint32_t FirstBits = 0x39000000U; // 2^-13
  static constexpr std::uint32_t OneBits = 0x3F800000U;   // 1.0
  static constexpr unsigned int DroppedBits = 14;         // 23 mantissa bits, 9 kept
  static constexpr std::uint32_t EncodedCount = (OneBits - FirstBits) >> DroppedBits;

  std::array<float, 256> Linear{};
  std::array<std::uint16_t, 256> Linear16{};
  std::array<std::uint8_t, EncodedCount> Encoded{};
};
