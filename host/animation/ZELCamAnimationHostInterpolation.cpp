/*
 * Turns keyframes into a camera for any frame. The constructor splits each view matrix into a
 * camera position, a unit quaternion and a focal length, and keeps the matrix itself for exact
 * frames. At looks up the segment around a frame, runs position and focal length through Curve and
 * orientation through Slerp, then builds a view matrix from the results. Keys stay in the order
 * given, and the lookup needs their frames to be rising.
 */
#include "ZELCamAnimationHostInterpolation.h"

#include "Vis/ZEL3DViewpoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Vector = std::array<double, 3>;
using Quaternion = std::array<double, 4>;
using Rotation = std::array<std::array<double, 3>, 3>; // [row][column]

constexpr double Radians = std::numbers::pi / 180.0;

// The rotation of a view matrix: its columns are the images of the world's axes.
Rotation RotationOf(const std::array<double, 12>& m) {
  Rotation r{};
  for (std::size_t column = 0; column < 3; ++column) {
    for (std::size_t row = 0; row < 3; ++row) {
      // The matrix is stored column by column: entries 0 to 8 are the rotation, 9 to 11 the
      // translation.
      r[row][column] = m[3 * column + row];
    }
  }
  return r;
}

// The unit quaternion of a rotation matrix (Shepperd's method: the largest
// of the four squares first, for accuracy).
Quaternion QuaternionOf(const Rotation& r) {
  const double trace = r[0][0] + r[1][1] + r[2][2];
  Quaternion q{};
  // Each branch divides by a root that is well away from zero. A half turn about x has the
  // diagonal 1, -1, -1 and trace -1, so the next branch takes it: s = 2 * sqrt(4) = 4 and q = (0,
  // 1, 0, 0).
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(1.0 + trace);
    q = {0.25 * s, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
    q = {(r[2][1] - r[1][2]) / s, 0.25 * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s};
  } else if (r[1][1] > r[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
    q = {(r[0][2] - r[2][0]) / s, (r[0][1] + r[1][0]) / s, 0.25 * s, (r[1][2] + r[2][1]) / s};
  } else {
    const double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
    q = {(r[1][0] - r[0][1]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25 * s};
  }
  return q;
}

// Holds for a unit quaternion only; another length would bring scale into the matrix.
Rotation RotationOf(const Quaternion& q) {
  const auto [w, x, y, z] = q;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

} // namespace

ZELCamAnimationHostInterpolation::Quaternion
ZELCamAnimationHostInterpolation::Slerp(const Quaternion& a, Quaternion b, double s) {
  double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  if (cosine < 0.0) { // q and -q are the same turn
    cosine = -cosine;
    for (double& c : b) {
      c = -c;
    }
  }
  double wa = 1.0 - s;
  double wb = s;
  // For nearly equal turns sin(angle) goes to 0 and the division would fail, so the plain weights
  // 1 - s and s stay. For quaternions 90 degrees apart and s = 0.5, both weights are sin 45 / sin
  // 90, about 0.707.
  if (cosine < 1.0 - 1e-9) { // else the straight line is as good, and safe
    const double angle = std::acos(std::min(cosine, 1.0));
    wa = std::sin((1.0 - s) * angle) / std::sin(angle);
    wb = std::sin(s * angle) / std::sin(angle);
  }
  Quaternion q{};
  double length = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    q[i] = wa * a[i] + wb * b[i];
    length += q[i] * q[i];
  }
  // The straight-line weights give a result slightly shorter than a unit quaternion; this restores
  // its length.
  length = std::sqrt(length);
  for (double& c : q) {
    c /= length;
  }
  return q;
}

// Half the film height over the tangent of half the angle: 90 degrees gives 12 / tan 45 = 12 mm.
// ViewAngleOf is the inverse.
double ZELCamAnimationHostInterpolation::FocalOf(double viewAngle) {
  return 0.5 * FilmHeight / std::tan(0.5 * viewAngle * Radians);
}

double ZELCamAnimationHostInterpolation::ViewAngleOf(double focal) {
  return 2.0 * std::atan(0.5 * FilmHeight / focal) / Radians;
}

ZELCamAnimationHostInterpolation::ZELCamAnimationHostInterpolation(
    const std::vector<ZELCamAnimationHostKeyframe>& keyframes) {
  Keys.reserve(keyframes.size());
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    // A keyframe without a snapshot gets no key, so an index into Keys need not match one into the
    // keyframes.
    if (!keyframe.Snapshot) {
      continue;
    }
    const ZELCamAnimationSnapShot& snapshot = *keyframe.Snapshot;
    Matrix m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    (void)snapshot.GetMatrix(m.data());
    const Rotation r = RotationOf(m);
    Key key;
    key.Frame = static_cast<double>(keyframe.Frame);
    for (std::size_t i = 0; i < 3; ++i) { // the camera stands at -R^T t
      // The view maps p to R p + t, and the camera is the point that lands on 0. R's transpose is
      // its inverse, hence r[row][i] here: with no rotation and t = (0, 0, -10) the camera is at
      // (0, 0, 10).
      key.Position[i] = -(r[0][i] * m[9] + r[1][i] * m[10] + r[2][i] * m[11]);
    }
    key.Turn = QuaternionOf(r);
    key.View = m;
    // Whichever of the two is read, the other is derived from it, so a key's angle and focal
    // length agree.
    if (snapshot.hasDefined(ZELCamAnimation_ViewAngle) != 0) {
      key.ViewAngle = snapshot.GetViewAngle();
      key.Focal = FocalOf(key.ViewAngle);
    } else {
      key.Focal = snapshot.hasDefined(ZELCamAnimation_Focal) != 0
                      ? snapshot.GetFocal()
                      : FocalOf(static_cast<double>(ZEL3DViewpoint::DefaultViewAngle));
      key.ViewAngle = ViewAngleOf(key.Focal);
    }
    Keys.push_back(key);
  }
}

// An empty interpolation also gives 0; IsEmpty tells it from one that starts at frame 0.
int ZELCamAnimationHostInterpolation::GetFirstFrame() const {
  return Keys.empty() ? 0 : static_cast<int>(Keys.front().Frame);
}

int ZELCamAnimationHostInterpolation::GetLastFrame() const {
  return Keys.empty() ? 0 : static_cast<int>(Keys.back().Frame);
}

// The change per frame between the two neighbours. For frames 0, 10, 30 with values 0, 5, 20 the
// middle slope is 20 / 30. An end key stands in for its missing neighbour, which leaves the slope
// of the single segment beside it; a span of 0 gives a flat slope.
template <typename Get>
double ZELCamAnimationHostInterpolation::Slope(std::size_t i, Get get) const {
  const std::size_t before = i == 0 ? 0 : i - 1;
  const std::size_t after = std::min(i + 1, Keys.size() - 1);
  const double span = Keys[after].Frame - Keys[before].Frame;
  return span > 0.0 ? (get(Keys[after]) - get(Keys[before])) / span : 0.0;
}

// Slopes are per frame while s runs from 0 to 1, so they are multiplied by the segment's length h.
// Key i + 1 must exist and lie at a later frame; At calls this only for a frame strictly between
// the two.
template <typename Get>
double ZELCamAnimationHostInterpolation::Curve(std::size_t i, double frame, Get get) const {
  const Key& a = Keys[i];
  const Key& b = Keys[i + 1];
  const double h = b.Frame - a.Frame;
  const double s = (frame - a.Frame) / h;
  const double s2 = s * s;
  const double s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * get(a) + (s3 - 2 * s2 + s) * h * Slope(i, get) +
         (-2 * s3 + 3 * s2) * get(b) + (s3 - s2) * h * Slope(i + 1, get); // Hermite basis
}

ZELCamAnimationHostInterpolation::Camera ZELCamAnimationHostInterpolation::At(double frame) const {
  Camera camera;
  if (Keys.empty()) {
    camera.View = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    camera.ViewAngle = static_cast<double>(ZEL3DViewpoint::DefaultViewAngle);
    camera.Focal = FocalOf(camera.ViewAngle);
    return camera;
  }
  // The segment [Keys[i], Keys[i + 1]) that holds the frame; a key's own frame is the key.
  const auto after = std::upper_bound(Keys.begin(), Keys.end(), frame,
                                      [](double f, const Key& key) { return f < key.Frame; });
  // Covers a frame before the first key, at or past the last, or exactly on one, and returns the
  // stored view without a round trip through the quaternion. For keys at 0, 10, 20, frame 10 ends
  // here, while frame 15 goes on with i = 1. If keys share a frame, the last of them is given.
  if (after == Keys.begin() || after == Keys.end() || (after - 1)->Frame == frame) {
    const Key& key = after == Keys.begin() ? Keys.front() : *(after - 1);
    camera.View = key.View;
    camera.Focal = key.Focal;
    camera.ViewAngle = key.ViewAngle;
    return camera;
  }
  const auto i = static_cast<std::size_t>(after - Keys.begin() - 1);
  Vector position{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    position[axis] = Curve(i, frame, [axis](const Key& key) { return key.Position[axis]; });
  }
  const double share = (frame - Keys[i].Frame) / (Keys[i + 1].Frame - Keys[i].Frame);
  const Quaternion turn = Slerp(Keys[i].Turn, Keys[i + 1].Turn, share);
  // The curve can overshoot its keys, even below 0 between very different focal lengths; the floor
  // keeps it positive for the division in ViewAngleOf.
  camera.Focal = std::max(Curve(i, frame, [](const Key& key) { return key.Focal; }), 1e-3);
  const Rotation r = RotationOf(turn);
  for (std::size_t column = 0; column < 3; ++column) {
    for (std::size_t row = 0; row < 3; ++row) {
      camera.View[3 * column + row] = r[row][column];
    }
  }
  // Undoes the constructor's step: the translation is built from the turned rotation and the
  // curved position, so the camera stands exactly on its path.
  for (std::size_t row = 0; row < 3; ++row) { // t = -R p
    camera.View[9 + row] =
        -(r[row][0] * position[0] + r[row][1] * position[1] + r[row][2] * position[2]);
  }
  // Taken from the blended focal length, not blended itself, so that the two still describe one
  // lens.
  camera.ViewAngle = ViewAngleOf(camera.Focal);
  return camera;
}

// Writes both focal length and angle, though the constructor would prefer the angle when reading
// them back.
void ZELCamAnimationHostInterpolation::Store(const Camera& camera,
                                             ZELCamAnimationSnapShot& snapshot) {
  (void)snapshot.SetMatrix(camera.View.data());
  (void)snapshot.SetFocal(camera.Focal);
  (void)snapshot.SetViewAngle(camera.ViewAngle);
}
