/*
 * Fills the lookup tables once from the exact sRGB curves, on the first Get(); after that they are
 * only read.
 */
#include "Vis/ZELVisSRGB.h"

#include <cmath>

const ZELVisSRGB& ZELVisSRGB::Get() {
  static const ZELVisSRGB tables;
  return tables;
}

double ZELVisSRGB::DecodeExactly(double encoded) {
  // Bytes 0 to 10 take the linear piece (10 / 255 is about 0.039), bytes from 11 on the power
  // curve.
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double ZELVisSRGB::EncodeExactly(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

ZELVisSRGB::ZELVisSRGB() {
  for (unsigned int i = 0; i < 256; ++i) {
    const double linear = DecodeExactly(i / 255.0);
    Linear[i] = static_cast<float>(linear);
    Linear16[i] = static_cast<std::uint16_t>(std::lround(linear * 65535.0));
  }
  // Each entry holds the byte of the middle of its step of floats.
  for (std::uint32_t i = 0; i < EncodedCount; ++i) {
    // Consecutive bit patterns of positive floats are consecutive values, so entry 0 spans 2^-13
    // to 2^-13 * (1 + 2^-9).
    const auto low = std::bit_cast<float>(FirstBits + (i << DroppedBits));
    const auto high = std::bit_cast<float>(FirstBits + ((i + 1) << DroppedBits));
    const double middle = 0.5 * (static_cast<double>(low) + static_cast<double>(high));
    Encoded[i] = static_cast<std::uint8_t>(std::lround(EncodeExactly(middle) * 255.0));
  }
}
