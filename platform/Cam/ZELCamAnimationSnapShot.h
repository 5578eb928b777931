#pragma once
// One keyframe of a camera animation: any subset of seventeen camera
// properties, each numbered by its property index. A setter stores its value
// and marks the property defined; a property that is not defined reads as its
// default (the identity matrix, a white point of 1, 1, 1, 1, zero for the
// scalars), and its array getter then answers a negative status.
// Reference counted: the maker holds the first reference.

#include "System/ZELBaseUnknown.h"

#include <cstdint>

enum ZELCamAnimationProperty : int {
  ZELCamAnimation_Matrix = 0,
  ZELCamAnimation_Focal = 1,
  ZELCamAnimation_ShutterTime = 2,
  ZELCamAnimation_FNumber = 3,
  ZELCamAnimation_FilmIso = 4,
  ZELCamAnimation_StereoOffsetX = 5,
  ZELCamAnimation_StereoOffsetY = 6,
  ZELCamAnimation_Vignetting = 7,
  ZELCamAnimation_CrushBlacks = 8,
  ZELCamAnimation_BurnHighlights = 9,
  ZELCamAnimation_Gamma = 10,
  ZELCamAnimation_Saturation = 11,
  ZELCamAnimation_WhitePoint = 12,
  ZELCamAnimation_LensFocus = 13,
  ZELCamAnimation_LensRadius = 14,
  ZELCamAnimation_ViewAngle = 15,
  ZELCamAnimation_Version = 16,
  ZELCamAnimation_PropertyCount = 17,
};

class ZEL_PLATFORM_EXPORT ZELCamAnimationSnapShot : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELCamAnimationSnapShot)

public:
  static constexpr int MatrixSize = 12;
  static constexpr int WhitePointSize = 4;

  ZELCamAnimationSnapShot(); // nothing defined
  // A copy of every property that `source` defines; null defines nothing.
  explicit ZELCamAnimationSnapShot(const ZELCamAnimationSnapShot* source);
  ZELCamAnimationSnapShot(const ZELCamAnimationSnapShot&) = delete;
  ZELCamAnimationSnapShot& operator=(const ZELCamAnimationSnapShot&) = delete;
  ~ZELCamAnimationSnapShot() override;

  // Non-zero when the property is defined; an index outside 0-16 is not.
  [[nodiscard]] int hasDefined(int propertyIndex) const;

  HRESULT GetMatrix(double* matrix) const; // 12 values
  HRESULT SetMatrix(const double* matrix);
  HRESULT GetWhitePoint(double* whitePoint) const; // 4 values
  HRESULT SetWhitePoint(const double* whitePoint);

  [[nodiscard]] double GetFocal() const { return Scalar(ZELCamAnimation_Focal); }
  [[nodiscard]] double GetShutterTime() const { return Scalar(ZELCamAnimation_ShutterTime); }
  [[nodiscard]] double GetFNumber() const { return Scalar(ZELCamAnimation_FNumber); }
  [[nodiscard]] double GetFilmIso() const { return Scalar(ZELCamAnimation_FilmIso); }
  [[nodiscard]] double GetStereoOffsetX() const { return Scalar(ZELCamAnimation_StereoOffsetX); }
  [[nodiscard]] double GetStereoOffsetY() const { return Scalar(ZELCamAnimation_StereoOffsetY); }
  [[nodiscard]] double GetVignetting() const { return Scalar(ZELCamAnimation_Vignetting); }
  [[nodiscard]] double GetCrushBlacks() const { return Scalar(ZELCamAnimation_CrushBlacks); }
  [[nodiscard]] double GetBurnHighlights() const { return Scalar(ZELCamAnimation_BurnHighlights); }
  [[nodiscard]] double GetGamma() const { return Scalar(ZELCamAnimation_Gamma); }
  [[nodiscard]] double GetSaturation() const { return Scalar(ZELCamAnimation_Saturation); }
  [[nodiscard]] double GetLensFocus() const { return Scalar(ZELCamAnimation_LensFocus); }
  [[nodiscard]] double GetLensRadius() const { return Scalar(ZELCamAnimation_LensRadius); }
  [[nodiscard]] double GetViewAngle() const { return Scalar(ZELCamAnimation_ViewAngle); }
  [[nodiscard]] double GetVersion() const { return Scalar(ZELCamAnimation_Version); }

  HRESULT SetFocal(double value) { return SetScalar(ZELCamAnimation_Focal, value); }
  HRESULT SetShutterTime(double value) { return SetScalar(ZELCamAnimation_ShutterTime, value); }
  HRESULT SetFNumber(double value) { return SetScalar(ZELCamAnimation_FNumber, value); }
  HRESULT SetFilmIso(double value) { return SetScalar(ZELCamAnimation_FilmIso, value); }
  HRESULT SetStereoOffsetX(double value) { return SetScalar(ZELCamAnimation_StereoOffsetX, value); }
  HRESULT SetStereoOffsetY(double value) { return SetScalar(ZELCamAnimation_StereoOffsetY, value); }
  HRESULT SetVignetting(double value) { return SetScalar(ZELCamAnimation_Vignetting, value); }
  HRESULT SetCrushBlacks(double value) { return SetScalar(ZELCamAnimation_CrushBlacks, value); }
  HRESULT SetBurnHighlights(double value) {
    return SetScalar(ZELCamAnimation_BurnHighlights, value);
  }
  HRESULT SetGamma(double value) { return SetScalar(ZELCamAnimation_Gamma, value); }
  HRESULT SetSaturation(double value) { return SetScalar(ZELCamAnimation_Saturation, value); }
  HRESULT SetLensFocus(double value) { return SetScalar(ZELCamAnimation_LensFocus, value); }
  HRESULT SetLensRadius(double value) { return SetScalar(ZELCamAnimation_LensRadius, value); }
  HRESULT SetViewAngle(double value) { return SetScalar(ZELCamAnimation_ViewAngle, value); }
  HRESULT SetVersion(double value) { return SetScalar(ZELCamAnimation_Version, value); }

private:
  [[nodiscard]] double Scalar(ZELCamAnimationProperty property) const;
  HRESULT SetScalar(ZELCamAnimationProperty property, double value);

  std::uint32_t DefinedMask = 0;                     // bit i: property i defined
  double Values[ZELCamAnimation_PropertyCount] = {}; // scalar properties by index
  double Matrix[MatrixSize] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  double WhitePoint[WhitePointSize] = {1, 1, 1, 1};
};
