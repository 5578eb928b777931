/*
 * Lets the merge and the key builder run the same loop: each asks the keyframe whether an index is
 * defined, takes the entry at that index and switches on its kind. Scalars go through the entry's
 * member pointers, while the two array kinds call their own accessors on buffers started from the
 * fill constants. An entry's position must therefore match the index that hasDefined expects.
 * Reordering entries or editing a label alters the text that is hashed, so images cached under
 * earlier keys would no longer be found.
 */
#pragma once
// The keyframe properties in index order, as the generator merges them and
// writes them into the key: each with its key label and, for the scalars, its
// accessors. Matrix (12 values) and WhitePoint (4 values) are arrays.

#include "Cam/ZELCamAnimationSnapShot.h"

#include <array>

struct ZELCamAnimationPropertyDescription {
  enum class Kind { Matrix, WhitePoint, Scalar };

  // Selects the branch in both switches; neither has a default, so a new kind needs a case in
  // each.
  Kind ValueKind;
  // Written directly before the values, with no separator after them: a Focal of 35 followed by an
  // FNumber of 8 gives "Focal=35FNumber=8".
  const char* KeyLabel;
  // Null for Matrix and WhitePoint, so call it only when the kind is Scalar.
  double (ZELCamAnimationSnapShot::*Get)() const;
  // Null in the same entries as Get. The merge calls it only when the values differ, and stops
  // before Version.
  HRESULT (ZELCamAnimationSnapShot::*Set)(double);
};

// The array accessors receive a bare pointer without a length, so these sizes must cover what they
// read and write.
inline constexpr int ZELCamAnimationMatrixSize = 12;
inline constexpr int ZELCamAnimationWhitePointSize = 4;
// What the array buffers hold before the getters fill them.
inline constexpr std::array<double, ZELCamAnimationMatrixSize> ZELCamAnimationMatrixFill = {
    1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// If the getter writes nothing, the key receives "WhitePoint=1111", and a merge where both getters
// do so finds no difference.
inline constexpr std::array<double, ZELCamAnimationWhitePointSize> ZELCamAnimationWhitePointFill = {
    1, 1, 1, 1};

// Indexed by property index, 0 to 16.
inline constexpr std::array<ZELCamAnimationPropertyDescription, ZELCamAnimation_PropertyCount>
    ZELCamAnimationProperties = {{
        {ZELCamAnimationPropertyDescription::Kind::Matrix, "Matrix=", nullptr, nullptr},
        {ZELCamAnimationPropertyDescription::Kind::Scalar,
         "Focal=", &ZELCamAnimationSnapShot::GetFocal, &ZELCamAnimationSnapShot::SetFocal},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "ShutterTime=",
         &ZELCamAnimationSnapShot::GetShutterTime, &ZELCamAnimationSnapShot::SetShutterTime},
        {ZELCamAnimationPropertyDescription::Kind::Scalar,
         "FNumber=", &ZELCamAnimationSnapShot::GetFNumber, &ZELCamAnimationSnapShot::SetFNumber},
        {ZELCamAnimationPropertyDescription::Kind::Scalar,
         "FilmISO=", &ZELCamAnimationSnapShot::GetFilmIso, &ZELCamAnimationSnapShot::SetFilmIso},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "StereoX=",
         &ZELCamAnimationSnapShot::GetStereoOffsetX, &ZELCamAnimationSnapShot::SetStereoOffsetX},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "StereoY=",
         &ZELCamAnimationSnapShot::GetStereoOffsetY, &ZELCamAnimationSnapShot::SetStereoOffsetY},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "Vignetting=",
         &ZELCamAnimationSnapShot::GetVignetting, &ZELCamAnimationSnapShot::SetVignetting},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "CrushBlacks=",
         &ZELCamAnimationSnapShot::GetCrushBlacks, &ZELCamAnimationSnapShot::SetCrushBlacks},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "BurnHighlights=",
         &ZELCamAnimationSnapShot::GetBurnHighlights, &ZELCamAnimationSnapShot::SetBurnHighlights},
        {ZELCamAnimationPropertyDescription::Kind::Scalar,
         "Gamma=", &ZELCamAnimationSnapShot::GetGamma, &ZELCamAnimationSnapShot::SetGamma},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "Saturation=",
         &ZELCamAnimationSnapShot::GetSaturation, &ZELCamAnimationSnapShot::SetSaturation},
        {ZELCamAnimationPropertyDescription::Kind::WhitePoint, "WhitePoint=", nullptr, nullptr},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "LensFocus=",
         &ZELCamAnimationSnapShot::GetLensFocus, &ZELCamAnimationSnapShot::SetLensFocus},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "LensRadius=",
         &ZELCamAnimationSnapShot::GetLensRadius, &ZELCamAnimationSnapShot::SetLensRadius},
        {ZELCamAnimationPropertyDescription::Kind::Scalar, "ViewAngle=",
         &ZELCamAnimationSnapShot::GetViewAngle, &ZELCamAnimationSnapShot::SetViewAngle},
        {ZELCamAnimationPropertyDescription::Kind::Scalar,
         "Version=", &ZELCamAnimationSnapShot::GetVersion, &ZELCamAnimationSnapShot::SetVersion},
    }};
