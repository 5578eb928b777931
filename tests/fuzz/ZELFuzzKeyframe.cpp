/*
 * Builds a keyframe from a bit mask followed by the doubles of each property whose bit is set. The
 * generator's property table says, for each index, how many doubles to read and, for a scalar,
 * which setter receives them. Running out of input is no error: the keyframe comes back with what
 * was set so far.
 */
#include "ZELFuzzKeyframe.h"

#include "ZELFuzzBytes.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <array>
#include <cstdint>

namespace {

// On false the array may be partly filled, so callers must drop it.
template <std::size_t Count> bool TakeDoubles(ZELFuzzBytes& bytes, std::array<double, Count>& out) {
  for (double& value : out) {
    if (!bytes.TakeDouble(value)) {
      return false;
    }
  }
  return true;
}

} // namespace

ZELRefPtr<ZELCamAnimationSnapShot> ZELFuzzTakeKeyframe(ZELFuzzBytes& bytes) {
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (!keyframe) {
    return keyframe;
  }
  const std::uint32_t defined = std::uint32_t{bytes.TakeByte()} |
                                (std::uint32_t{bytes.TakeByte()} << 8U) |
                                (std::uint32_t{bytes.TakeByte()} << 16U);
  // Mask bits at or above the property count are ignored. A mask of 5 reads properties 0 and 2
  // only.
  for (int index = 0; index < ZELCamAnimation_PropertyCount; ++index) {
    if ((defined & (1U << static_cast<unsigned int>(index))) == 0) {
      continue;
    }
    const ZELCamAnimationPropertyDescription& property =
        ZELCamAnimationProperties[static_cast<std::size_t>(index)];
    switch (property.ValueKind) {
    case ZELCamAnimationPropertyDescription::Kind::Matrix: {
      std::array<double, ZELCamAnimationMatrixSize> matrix{};
      if (!TakeDoubles(bytes, matrix)) {
        // The failed read has used up the input, so no later property could be filled either; this
        // one stays unset.
        return keyframe;
      }
      (void)keyframe->SetMatrix(matrix.data());
      break;
    }
    case ZELCamAnimationPropertyDescription::Kind::WhitePoint: {
      std::array<double, ZELCamAnimationWhitePointSize> whitePoint{};
      if (!TakeDoubles(bytes, whitePoint)) {
        return keyframe;
      }
      (void)keyframe->SetWhitePoint(whitePoint.data());
      break;
    }
    // The setter is a member pointer from the table, so one case serves every scalar property.
    case ZELCamAnimationPropertyDescription::Kind::Scalar: {
      double value = 0;
      if (!bytes.TakeDouble(value)) {
        return keyframe;
      }
      (void)((*keyframe).*property.Set)(value);
      break;
    }
    }
  }
  return keyframe;
}
