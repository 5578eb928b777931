#include "ZELCamAnimationHostPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using Triangle = ZELCamAnimationHostPolygon::Triangle;

struct Flat {
  double X;
  double Y;
};

double Cross(const Flat& a, const Flat& b, const Flat& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// The corners on the plane the face mostly faces, turning anticlockwise.
std::vector<Flat> LayFlat(const std::vector<ZELMathPoint>& corners) {
  // Newell's normal of the face: robust for concave and slightly bent faces.
  double normal[3] = {0.0, 0.0, 0.0};
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ZELMathPoint& a = corners[i];
    const ZELMathPoint& b = corners[(i + 1) % n];
    normal[0] += (a.GetY() - b.GetY()) * (a.GetZ() + b.GetZ());
    normal[1] += (a.GetZ() - b.GetZ()) * (a.GetX() + b.GetX());
    normal[2] += (a.GetX() - b.GetX()) * (a.GetY() + b.GetY());
  }
  // Drop the axis the normal runs along most; mirror when it points away.
  std::size_t drop = 2;
  if (std::abs(normal[0]) >= std::abs(normal[1]) && std::abs(normal[0]) >= std::abs(normal[2])) {
    drop = 0;
  } else if (std::abs(normal[1]) >= std::abs(normal[2])) {
    drop = 1;
  }
  const bool mirror = normal[drop] < 0.0;
  std::vector<Flat> flat;
  flat.reserve(n);
  for (const ZELMathPoint& p : corners) {
    const double c[3] = {p.GetX(), p.GetY(), p.GetZ()};
    const double u = c[(drop + 1) % 3];
    const double v = c[(drop + 2) % 3];
    flat.push_back({u, mirror ? -v : v});
  }
  return flat;
}

bool SamePlace(const Flat& a, const Flat& b) { return a.X == b.X && a.Y == b.Y; }

// True when `p` lies in the triangle abc (anticlockwise) or on its edges.
bool Covers(const Flat& a, const Flat& b, const Flat& c, const Flat& p) {
  return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

class Clipper {
public:
  explicit Clipper(std::vector<Flat> flat) : Points(std::move(flat)) {
    for (std::size_t i = 0; i < Points.size(); ++i) {
      Left.push_back(i);
    }
    // A tolerance for "on the line", relative to the face's size.
    double extent = 0.0;
    for (const Flat& p : Points) {
      extent = std::max({extent, std::abs(p.X - Points[0].X), std::abs(p.Y - Points[0].Y)});
    }
    Tolerance = extent * extent * 1e-12;
  }

  std::vector<Triangle> Run() {
    std::vector<Triangle> triangles;
    triangles.reserve(Points.size() - 2);
    while (Left.size() > 3) {
      const std::size_t at = FindCorner();
      const std::size_t count = Left.size();
      triangles.push_back({Left[(at + count - 1) % count], Left[at], Left[(at + 1) % count]});
      Left.erase(Left.begin() + static_cast<std::ptrdiff_t>(at));
      Start = at % Left.size();
    }
    triangles.push_back({Left[0], Left[1], Left[2]});
    return triangles;
  }

private:
  [[nodiscard]] double TurnAt(std::size_t at) const {
    const std::size_t count = Left.size();
    return Cross(Points[Left[(at + count - 1) % count]], Points[Left[at]],
                 Points[Left[(at + 1) % count]]);
  }

  [[nodiscard]] bool IsEar(std::size_t at) const {
    const std::size_t count = Left.size();
    const Flat& a = Points[Left[(at + count - 1) % count]];
    const Flat& b = Points[Left[at]];
    const Flat& c = Points[Left[(at + 1) % count]];
    if (!(Cross(a, b, c) > Tolerance)) {
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const Flat& p = Points[Left[k]];
      if (SamePlace(p, a) || SamePlace(p, b) || SamePlace(p, c)) {
        continue;
      }
      if (Covers(a, b, c, p)) {
        return false;
      }
    }
    return true;
  }

  // A true ear, else a corner on the line of its neighbours, else the most
  // convex corner (a face that crosses itself).
  [[nodiscard]] std::size_t FindCorner() const {
    const std::size_t count = Left.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = (Start + k) % count;
      if (IsEar(at)) {
        return at;
      }
    }
    std::size_t best = 0;
    double bestTurn = -std::numeric_limits<double>::infinity();
    for (std::size_t at = 0; at < count; ++at) {
      const double turn = TurnAt(at);
      if (std::abs(turn) <= Tolerance) {
        return at;
      }
      if (turn > bestTurn) {
        bestTurn = turn;
        best = at;
      }
    }
    return best;
  }

  std::vector<Flat> Points;
  std::vector<std::size_t> Left; // the corners not yet cut off, in order
  std::size_t Start = 0;         // where the search for the next ear begins
  double Tolerance = 0.0;
};

} // namespace

std::vector<ZELCamAnimationHostPolygon::Triangle>
ZELCamAnimationHostPolygon::Triangulate(const std::vector<ZELMathPoint>& corners) {
  const std::size_t n = corners.size();
  if (n < 3) {
    return {};
  }
  if (n == 3 || n > MaxClippedCorners) {
    std::vector<Triangle> fan;
    fan.reserve(n - 2);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      fan.push_back({0, i, i + 1});
    }
    return fan;
  }
  return Clipper(LayFlat(corners)).Run();
}
