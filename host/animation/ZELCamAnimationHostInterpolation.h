#pragma once
// The camera of an animation at any frame, between its keyframes: the
// camera's position and its focal length follow a smooth curve through the
// keyframes (a cubic Hermite curve by frame whose slopes are those of the
// neighbours, Catmull-Rom's rule for keyframes at uneven frames), and its
// orientation turns from one keyframe's to the next at an even rate
// (spherical interpolation of unit quaternions, the short way round). At a
// keyframe's frame the camera is the keyframe's exactly; before the first and
// after the last it stays there.
//
// The focal length is taken on a 24 mm high film (FilmHeight): a keyframe's
// ViewAngle= gives it, else its Focal=, else the viewer's default angle.
// The interpolation copies what it needs and keeps no keyframe.
//
//   const ZELCamAnimationHostInterpolation path(dialog.GetKeyframes());
//   const auto camera = path.At(36.5); // camera.Matrix, camera.ViewAngle

#include "ZELCamAnimationHostKeyframe.h"

#include <array>
#include <vector>

class ZELCamAnimationHostInterpolation {
public:
  using Matrix = std::array<double, 12>;     // as a keyframe's Matrix=
  static constexpr double FilmHeight = 24.0; // millimetres

  struct Camera {
    Matrix View{};          // maps the world into the camera
    double Focal = 0.0;     // millimetres
    double ViewAngle = 0.0; // vertical, degrees
  };

  explicit ZELCamAnimationHostInterpolation(
      const std::vector<ZELCamAnimationHostKeyframe>& keyframes);

  [[nodiscard]] bool IsEmpty() const { return Keys.empty(); }
  [[nodiscard]] int GetFirstFrame() const;
  [[nodiscard]] int GetLastFrame() const;
  // The camera at `frame` (a fraction between frames too). An empty
  // interpolation gives the identity camera at the default angle.
  [[nodiscard]] Camera At(double frame) const;
  // The snapshot of a camera: its Matrix=, Focal= and ViewAngle=.
  static void Store(const Camera& camera, ZELCamAnimationSnapShot& snapshot);

  // A vertical view angle in degrees and the focal length that gives it.
  [[nodiscard]] static double FocalOf(double viewAngle);
  [[nodiscard]] static double ViewAngleOf(double focal);

  // A unit quaternion, its components in any one order (w, x, y, z here;
  // x, y, z, w in glTF).
  using Quaternion = std::array<double, 4>;
  // From `a` to `b` at `s` in [0, 1], turning at an even rate the short way
  // round (q and -q are one turn), made unit: the turn between two
  // keyframes, and a glTF sampler's linear rotation.
  [[nodiscard]] static Quaternion Slerp(const Quaternion& a, Quaternion b, double s);

private:
  using Vector = std::array<double, 3>;

  struct Key {
    double Frame = 0.0;
    Vector Position{};
    Quaternion Turn{};
    double Focal = 0.0;
    Matrix View{};          // the keyframe's own, given back at its frame
    double ViewAngle = 0.0; // likewise
  };

  // The Hermite curve of one value of the keys (`get` picks it) at `frame`
  // in the segment that starts at key `i`.
  template <typename Get> [[nodiscard]] double Curve(std::size_t i, double frame, Get get) const;
  // The slope of the value at key `i`, from its neighbours.
  template <typename Get> [[nodiscard]] double Slope(std::size_t i, Get get) const;

  std::vector<Key> Keys;
};
