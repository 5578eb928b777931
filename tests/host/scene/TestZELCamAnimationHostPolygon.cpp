// Faces cut into triangles: concave ones (rings, stars, an L) keep exactly
// their own area, every triangle turning the face's way, and no triangle
// covers a hole of the face.

#include "ZELCamAnimationHostPolygon.h"

#include "ZELHostTestRows.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Polygon = ZELCamAnimationHostPolygon;

// Checks how Triangulate cuts a face, by comparing signed areas in two dimensions. Ring and Star
// build corner lists, Face lifts a list into space for the cut, and the triangles come back as
// corner indices, which the tests look up in the flat list again. That works because Face keeps
// the corners' order and number. The parameterised test adds up the triangles' areas and tries
// points outside the face against each triangle; the plain tests take a face that crosses itself
// and faces at the lower limit of corners.
struct Flat {
  double X;
  double Y;
};

// A face in the plane z = 0, or stood up in the plane y = 0 (x, 0, y).
std::vector<ZELMathPoint> Face(const std::vector<Flat>& points, bool upright) {
  std::vector<ZELMathPoint> corners;
  for (const Flat& p : points) {
    // Standing up sends the flat y to z, so a face counterclockwise in the flat list has its
    // normal along -y. The cut therefore can't simply drop z.
    corners.push_back(upright ? ZELMathPoint(p.X, 0.0, p.Y) : ZELMathPoint(p.X, p.Y, 0.0));
  }
  return corners;
}

double SignedArea(const Flat& a, const Flat& b, const Flat& c) {
  // Half the cross product of two sides: positive for counterclockwise corners. (0,0), (1,0),
  // (0,1) gives 0.5, and swapping two corners gives -0.5.
  return ((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2.0;
}

double PolygonArea(const std::vector<Flat>& points) {
  double area = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Flat& a = points[i];
    // The remainder closes the outline: after the last corner comes corner 0. Without it the sum
    // would miss one side.
    const Flat& b = points[(i + 1) % points.size()];
    area += (a.X * b.Y - b.X * a.Y) / 2.0;
  }
  return area;
}

// A ring of `corners` corners: an arc out, the same arc back inside, open
// by a thin slit so that it is one face.
std::vector<Flat> Ring(int corners, double outer, double inner) {
  std::vector<Flat> points;
  const int half = corners / 2;
  // The arc covers 350 of 360 degrees, which leaves 10 degrees for the slit.
  const double span = 2.0 * std::numbers::pi * 350.0 / 360.0;
  for (int i = 0; i < half; ++i) {
    // Dividing by half - 1 puts a corner on both ends of the arc: 66 corners give 33 on it, in 32
    // steps. Fewer than 4 corners would divide by zero, and an odd count loses one.
    const double angle = span * i / (half - 1);
    points.push_back({outer * std::cos(angle), outer * std::sin(angle)});
  }
  // The inner arc runs backwards, so the outline crosses over at the slit's far side and closes at
  // its near side. Run forwards, the outline would cross itself.
  for (int i = half - 1; i >= 0; --i) {
    const double angle = span * i / (half - 1);
    points.push_back({inner * std::cos(angle), inner * std::sin(angle)});
  }
  return points;
}

std::vector<Flat> Star(int points, double outer, double inner) {
  std::vector<Flat> corners;
  for (int i = 0; i < 2 * points; ++i) {
    const double angle = std::numbers::pi * i / points;
    // Even corners are tips and odd ones notches, half a tip's spacing apart: ten tips stand 36
    // degrees apart with a notch at 18.
    const double r = i % 2 == 0 ? outer : inner;
    corners.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return corners;
}

struct FaceRow {
  const char* Name;
  std::vector<Flat> Points;
  bool Upright;
  std::vector<Flat> Holes; // points outside the face, near it
};

class Faces : public testing::TestWithParam<FaceRow> {};

TEST_P(Faces, AreCutIntoTrianglesThatCoverExactlyTheFace) {
  const FaceRow& row = GetParam();
  const auto triangles = Polygon::Triangulate(Face(row.Points, row.Upright));
  // A cut of n corners gives n - 2 triangles, corners in the middle of a straight side included:
  // the square with 8 corners needs 6.
  ASSERT_EQ(triangles.size(), row.Points.size() - 2);
  const double area = std::abs(PolygonArea(row.Points));
  // Multiplying by the face's own sign makes a rightly turned triangle positive for clockwise
  // faces too.
  const double sign = PolygonArea(row.Points) > 0 ? 1.0 : -1.0;
  double covered = 0.0;
  for (const auto& t : triangles) {
    const double part = sign * SignedArea(row.Points[t[0]], row.Points[t[1]], row.Points[t[2]]);
    // Collinear corners may give triangles of no area, so zero passes, with a little room for
    // rounding.
    EXPECT_GE(part, -1e-12 * area) << "a triangle turns the wrong way";
    // Absolute areas can't cancel, so a triangle lying over another shows as a surplus in the sum.
    covered += std::abs(part);
    for (const Flat& hole : row.Holes) {
      const Flat& a = row.Points[t[0]];
      const Flat& b = row.Points[t[1]];
      const Flat& c = row.Points[t[2]];
      const double d1 = SignedArea(a, b, hole);
      const double d2 = SignedArea(b, c, hole);
      const double d3 = SignedArea(c, a, hole);
      // The point is inside when it lies on the same side of all three edges, whichever way the
      // triangle turns. A point on an edge gives a zero and doesn't count as covered.
      const bool inside = (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
      EXPECT_FALSE(inside) << "covers (" << hole.X << ", " << hole.Y << ")";
    }
  }
  EXPECT_NEAR(covered, area, 1e-9 * area);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostPolygon, Faces,
    testing::Values(
        FaceRow{"ThinRingOf66Corners", Ring(66, 1.0, 0.9), false, {{0, 0}, {0.5, 0.5}, {-0.6, 0}}},
        FaceRow{"ThinRingStoodUp", Ring(66, 1.0, 0.9), true, {{0, 0}, {0.3, -0.4}}},
        FaceRow{"TenPointedStar", Star(10, 1.0, 0.4), false,
                {{0.5 * std::cos(std::numbers::pi / 10), 0.5 * std::sin(std::numbers::pi / 10)}}},
        FaceRow{"FivePointedStarClockwise",
                [] {
                  // Reversing the corners makes the star clockwise, the case where the sign is -1.
                  auto star = Star(5, 2.0, 0.7);
                  return std::vector<Flat>(star.rbegin(), star.rend());
                }(),
                true,
                {{0.9 * std::cos(std::numbers::pi / 5), 0.9 * std::sin(std::numbers::pi / 5)}}},
        FaceRow{"CollinearCornersOnEverySide",
                {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
                false,
                {}},
        FaceRow{"LShapeWithACornerOnItsInnerEdge",
                {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
                false,
                {{2, 2}, {1.5, 1.5}}},
        FaceRow{"ConvexHexagon",
                {{1, 0}, {0.5, 0.87}, {-0.5, 0.87}, {-1, 0}, {-0.5, -0.87}, {0.5, -0.87}},
                false,
                {}}),
    ZELHostRowName());

TEST(ZELCamAnimationHostPolygon, FaceThatCrossesItselfStillGetsItsTriangles) {
  // A bow tie: no true ear at its crossing; the cut still ends.
  const auto triangles = Polygon::Triangulate(Face({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false));
  // The bow tie's signed area is 0, its two halves cancelling, so there is no area or direction to
  // compare. What remains to check is the count, 4 - 2, and usable indices.
  EXPECT_EQ(triangles.size(), 2U);
  for (const auto& t : triangles) {
    EXPECT_TRUE(t[0] < 4 && t[1] < 4 && t[2] < 4);
    EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
  }
}

TEST(ZELCamAnimationHostPolygon, FewerThanThreeCornersGiveNoTriangle) {
  EXPECT_TRUE(Polygon::Triangulate(Face({{0, 0}, {1, 0}}, false)).empty());
  EXPECT_EQ(Polygon::Triangulate(Face({{0, 0}, {1, 0}, {0, 1}}, false)).size(), 1U);
}

} // namespace
