/*
 * Stores a keyframe as one bit mask and three fixed arrays that start out holding the defaults. A
 * setter writes its array and then sets the property's bit; a getter reads the array whatever the
 * bit says. No operation clears a bit again.
 */
#include "Cam/ZELCamAnimationSnapShot.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELCamAnimationSnapShot, ZELBaseUnknown, "ZELCameraAnimation")

namespace {

// Index 12 gives 0x1000; the highest property index, 16, still fits in 32 bits.
constexpr std::uint32_t Bit(int propertyIndex) { return std::uint32_t{1} << propertyIndex; }

} // namespace

ZELCamAnimationSnapShot::ZELCamAnimationSnapShot() = default;

ZELCamAnimationSnapShot::ZELCamAnimationSnapShot(const ZELCamAnimationSnapShot* source) {
  if (source == nullptr) {
    return;
  }
  // Undefined properties hold their defaults in both, so copying every slot
  // copies exactly the defined ones.
  DefinedMask = source->DefinedMask;
  std::copy_n(source->Values, ZELCamAnimation_PropertyCount, Values);
  std::copy_n(source->Matrix, MatrixSize, Matrix);
  std::copy_n(source->WhitePoint, WhitePointSize, WhitePoint);
}

ZELCamAnimationSnapShot::~ZELCamAnimationSnapShot() = default;

int ZELCamAnimationSnapShot::hasDefined(int propertyIndex) const {
  // Shifting by a negative count or by 32 or more is undefined, so the range is checked before Bit
  // runs.
  if (propertyIndex < 0 || propertyIndex >= ZELCamAnimation_PropertyCount) {
    return 0;
  }
  return (DefinedMask & Bit(propertyIndex)) != 0 ? 1 : 0;
}

HRESULT ZELCamAnimationSnapShot::GetMatrix(double* matrix) const {
  if (matrix == nullptr) {
    return E_POINTER;
  }
  // The copy comes before the status, so a caller that ignores E_FAIL still receives the identity
  // matrix.
  std::copy_n(Matrix, MatrixSize, matrix);
  return hasDefined(ZELCamAnimation_Matrix) != 0 ? S_OK : E_FAIL;
}

HRESULT ZELCamAnimationSnapShot::SetMatrix(const double* matrix) {
  if (matrix == nullptr) {
    return E_POINTER;
  }
  std::copy_n(matrix, MatrixSize, Matrix);
  DefinedMask |= Bit(ZELCamAnimation_Matrix);
  return S_OK;
}

HRESULT ZELCamAnimationSnapShot::GetWhitePoint(double* whitePoint) const {
  if (whitePoint == nullptr) {
    return E_POINTER;
  }
  std::copy_n(WhitePoint, WhitePointSize, whitePoint);
  return hasDefined(ZELCamAnimation_WhitePoint) != 0 ? S_OK : E_FAIL;
}

HRESULT ZELCamAnimationSnapShot::SetWhitePoint(const double* whitePoint) {
  if (whitePoint == nullptr) {
    return E_POINTER;
  }
  std::copy_n(whitePoint, WhitePointSize, WhitePoint);
  DefinedMask |= Bit(ZELCamAnimation_WhitePoint);
  return S_OK;
}

// The index is not checked here; the public getters pass fixed scalar indices.
double ZELCamAnimationSnapShot::Scalar(ZELCamAnimationProperty property) const {
  return Values[property];
}

HRESULT ZELCamAnimationSnapShot::SetScalar(ZELCamAnimationProperty property, double value) {
  Values[property] = value;
  DefinedMask |= Bit(property);
  return S_OK;
}
