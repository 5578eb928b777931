#include "generator/ZELCamAnimationThumbnailKey.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELICamera.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <array>

namespace {

// Room for the labels and values of all seventeen properties, so the
// descriptor is built without reallocating.
constexpr std::size_t DescriptorReserve = 640;

void AppendValues(ZELUnicodeString& descriptor, ZELUnicodeString& number, const double* values,
                  int count) {
  for (int i = 0; i < count; ++i) {
    number.BuildFromNum(values[i], "%g");
    descriptor += number;
  }
}

void AppendKeyDescriptor(ZELUnicodeString& descriptor, const ZELUnicodeString& productLabel,
                         const ZELUnicodeString& domeImageName, ZELICamera* camera,
                         ZELCamAnimationSnapShot* snapshot) {
  // The scene: product label, then dome image name.
  if (productLabel.GetLengthInChar() != 0) {
    descriptor += productLabel;
  }
  if (domeImageName.GetLengthInChar() != 0) {
    descriptor += domeImageName;
  }
  // The camera text, unchanged.
  if (camera != nullptr) {
    descriptor += camera->GetCameraName();
  }
  if (snapshot == nullptr) {
    return;
  }
  // Every defined property in index order: its label, then its values. The
  // array getters' statuses are ignored, so what they leave unwritten goes
  // out as the fill values.
  ZELUnicodeString number;
  for (int index = 0; index < ZELCamAnimation_PropertyCount; ++index) {
    if (snapshot->hasDefined(index) == 0) {
      continue;
    }
    const ZELCamAnimationPropertyDescription& property =
        ZELCamAnimationProperties[static_cast<std::size_t>(index)];
    descriptor += property.KeyLabel;
    switch (property.ValueKind) {
    case ZELCamAnimationPropertyDescription::Kind::Matrix: {
      std::array<double, ZELCamAnimationMatrixSize> matrix = ZELCamAnimationMatrixFill;
      (void)snapshot->GetMatrix(matrix.data());
      AppendValues(descriptor, number, matrix.data(), ZELCamAnimationMatrixSize);
      break;
    }
    case ZELCamAnimationPropertyDescription::Kind::WhitePoint: {
      std::array<double, ZELCamAnimationWhitePointSize> whitePoint = ZELCamAnimationWhitePointFill;
      (void)snapshot->GetWhitePoint(whitePoint.data());
      AppendValues(descriptor, number, whitePoint.data(), ZELCamAnimationWhitePointSize);
      break;
    }
    case ZELCamAnimationPropertyDescription::Kind::Scalar: {
      const double value = (snapshot->*property.Get)();
      AppendValues(descriptor, number, &value, 1);
      break;
    }
    }
  }
}

} // namespace

ZELUnicodeString BuildKeyDescriptor(const ZELUnicodeString& productLabel,
                                    const ZELUnicodeString& domeImageName, ZELICamera* camera,
                                    ZELCamAnimationSnapShot* snapshot) {
  ZELUnicodeString descriptor;
  descriptor.Reserve(DescriptorReserve);
  AppendKeyDescriptor(descriptor, productLabel, domeImageName, camera, snapshot);
  return descriptor;
}

ZELUnicodeString HashKeyDescriptor(const ZELUnicodeString& descriptor) {
  ZELUnicodeString key;
  key.BuildFromNum(descriptor.ComputeHashKey(), "%u");
  return key;
}
