/*
 * Computes a default camera path around a subject from its centre and radius alone. Each pass of
 * the loop derives a focal length, the distance that goes with it and a position on a rising
 * circle, then stores the resulting view in a snapshot of its own. When storage runs out, the
 * keyframes made so far are returned, possibly none.
 */
#include "ZELCamAnimationHostBuiltInAnimation.h"

#include "ZELCamAnimationHostAnimationFile.h"

#include "Cam/ZELCamViewpointPlacement.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr double FilmHeight = ZELCamAnimationHostAnimationFile::FilmHeight; // millimetres
constexpr double FirstFocal = 28.0;
constexpr double FocalStep = 6.0;
constexpr double Margin = 1.0; // the subject just fills the picture's height

} // namespace

std::vector<ZELCamAnimationHostKeyframe>
ZELCamAnimationHostBuiltInAnimation::Make(const ZELCamAnimationHostSubject& subject) {
  std::vector<ZELCamAnimationHostKeyframe> keyframes;
  try {
    keyframes.reserve(KeyframeCount);
  } catch (const std::bad_alloc&) {
    return keyframes;
  }
  const ZELMathPoint& centre = subject.Centre;
  for (int i = 0; i < KeyframeCount; ++i) {
    const double focal = FirstFocal + FocalStep * i;
    const double halfAngle = std::atan(FilmHeight / 2.0 / focal);            // radians
    // The sine, not the tangent, makes the picture's edge rays touch the sphere. At focal 28 the
    // half angle is atan(12 / 28), about 23.2 degrees, and the distance about 2.54 radii.
    const double distance = subject.Radius / std::sin(halfAngle) * Margin;   // fills the height
    // Steps of 45 degrees from -2 radians; the last stops one step short of the first view, so
    // that none is repeated.
    const double azimuth = 2.0 * std::numbers::pi * i / KeyframeCount - 2.0; // once around
    // From 15 to 36 degrees, well short of 90, where the line of sight would be parallel to the up
    // direction.
    const double elevation = (15.0 + 3.0 * i) * std::numbers::pi / 180.0;    // rising
    const ZELMathPoint origin(centre.GetX() + distance * std::cos(elevation) * std::cos(azimuth),
                              centre.GetY() + distance * std::cos(elevation) * std::sin(azimuth),
                              centre.GetZ() + distance * std::sin(elevation));
    const auto matrix = ZELCamViewpointPlacement::LookAt(origin, centre, ZELMathDirection(0, 0, 1));

    auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
    if (!snapshot) {
      break;
    }
    (void)snapshot->SetMatrix(matrix.data());
    (void)snapshot->SetFocal(focal);
    (void)snapshot->SetViewAngle(2.0 * halfAngle * 180.0 / std::numbers::pi);
    (void)snapshot->SetFNumber(4.0);
    (void)snapshot->SetVersion(1);
    keyframes.push_back({FrameStep * i, std::move(snapshot)});
  }
  return keyframes;
}
