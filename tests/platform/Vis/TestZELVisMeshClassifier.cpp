// Closed meshes: a mesh is Closed when every edge is shared by exactly two
// of its faces wound in opposite directions and each part encloses a
// positive volume, whoever built it; what the drawing may then leave out.

#include "Math/ZELMathPoint.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <vector>

namespace {

using Shape = ZELVisMesh::Shape;
using Culling = ZELVisMesh::FaceCulling;

// The unit cube's corners (x from bit 0, y from bit 1, z from bit 2) and its
// twelve triangles, counter-clockwise seen from outside.
const std::array<ZELVisTriangle, 12> cubeTriangles = {{
    {0, 2, 3},
    {0, 3, 1}, // bottom
    {4, 5, 7},
    {4, 7, 6}, // top
    {0, 1, 5},
    {0, 5, 4}, // front
    {2, 6, 7},
    {2, 7, 3}, // back
    {0, 4, 6},
    {0, 6, 2}, // left
    {1, 3, 7},
    {1, 7, 5}, // right
}};

// Appends the cube's points and triangles to whatever the mesh already holds, so several cubes can
// share one mesh. A failed ASSERT returns from this helper alone; the caller carries on with a
// partly built cube.
void AddCube(ZELVisMesh& mesh, double x, double y, double z, bool insideOut = false) {
  // Read before the points are added: the corner numbers in the table are relative to it, so the
  // second cube of a mesh starts at 8.
  const auto base = static_cast<unsigned int>(mesh.GetVertexCount());
  for (unsigned int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101 and lands at (x + 1, y, z + 1).
    ASSERT_EQ(mesh.AddVertex({x + (i & 1U), y + ((i >> 1U) & 1U), z + ((i >> 2U) & 1U)}), S_OK);
  }
  for (const ZELVisTriangle& t : cubeTriangles) {
    // Exchanging the last two corners reverses the winding: {0, 2, 3} becomes {0, 3, 2}, which
    // faces inwards.
    ASSERT_EQ(insideOut ? mesh.AddTriangle(base + t[0], base + t[2], base + t[1])
                        : mesh.AddTriangle(base + t[0], base + t[1], base + t[2]),
              S_OK);
  }
}

// A plain mesh with the points and triangles of `mesh`, its shape unknown.
ZELVisMesh PlainCopy(const ZELVisMesh& mesh) {
  ZELVisMesh plain;
  for (const ZELMathPoint& point : mesh.GetVertices()) {
    // EXPECT rather than ASSERT, because ASSERT expands to a bare return, which a function
    // returning a value can't hold.
    EXPECT_EQ(plain.AddVertex(point), S_OK);
  }
  for (const ZELVisTriangle& t : mesh.GetTriangles()) {
    EXPECT_EQ(plain.AddTriangle(t[0], t[1], t[2]), S_OK);
  }
  return plain;
}

// One mesh and the verdict it must get. Build receives an empty mesh and must leave it
// unclassified, so solids from the Make functions, which come already known as convex, go through
// PlainCopy first.
struct ShapeRow {
  const char* Name;
  std::function<void(ZELVisMesh&)> Build;
  Shape Expected;
};

class ZELVisMeshShape : public testing::TestWithParam<ShapeRow> {};

TEST_P(ZELVisMeshShape, ClassifyShapeFindsWhetherTheMeshIsClosed) {
  ZELVisMesh mesh;
  GetParam().Build(mesh);
  EXPECT_EQ(mesh.GetShape(), Shape::Unclassified);
  ASSERT_EQ(mesh.ClassifyShape(), S_OK);
  EXPECT_EQ(mesh.GetShape(), GetParam().Expected);
  EXPECT_EQ(mesh.IsClosed(), GetParam().Expected == Shape::Closed);
  // Holds for the cubes too: from plain points and triangles they are found Closed and no more,
  // although a cube is convex.
  EXPECT_FALSE(mesh.IsConvexSolid());
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, ZELVisMeshShape,
    testing::Values(
        ShapeRow{"CubeFromPlainPoints", [](ZELVisMesh& m) { AddCube(m, 0, 0, 0); }, Shape::Closed},
        ShapeRow{"CubeWithAFaceMissing",
                 [](ZELVisMesh& m) {
                   for (unsigned int i = 0; i < 8; ++i) {
                     ASSERT_EQ(m.AddVertex({1.0 * (i & 1U), 1.0 * ((i >> 1U) & 1U),
                                            1.0 * ((i >> 2U) & 1U)}),
                               S_OK);
                   }
                   // Starting at 2 leaves out both bottom triangles, so the four edges round the
                   // bottom keep one face each.
                   for (std::size_t i = 2; i < cubeTriangles.size(); ++i) {
                     const ZELVisTriangle& c = cubeTriangles[i];
                     ASSERT_EQ(m.AddTriangle(c[0], c[1], c[2]), S_OK);
                   }
                 },
                 Shape::Open},
        ShapeRow{"CubeWithOneTriangleFlipped",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   ZELVisMesh flipped;
                   for (const ZELMathPoint& p : m.GetVertices()) {
                     ASSERT_EQ(flipped.AddVertex(p), S_OK);
                   }
                   for (std::size_t i = 0; i < cubeTriangles.size(); ++i) {
                     const ZELVisTriangle& c = cubeTriangles[i];
                     // Triangle 5 is {0, 5, 4} and goes in as {0, 4, 5}. It then runs from 5 to 0
                     // just as its neighbour {0, 1, 5} does, so that edge has two faces but not in
                     // opposite directions.
                     ASSERT_EQ(i == 5 ? flipped.AddTriangle(c[0], c[2], c[1])
                                      : flipped.AddTriangle(c[0], c[1], c[2]),
                               S_OK);
                   }
                   m = flipped;
                 },
                 Shape::Open},
        ShapeRow{"CubeTurnedInsideOut", [](ZELVisMesh& m) { AddCube(m, 0, 0, 0, true); },
                 Shape::Open},
        ShapeRow{"CubeWithAFinOnAnEdgeIsNotManifold",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   // A third and a fourth face on the edge from corner 0 to corner 1.
                   ASSERT_EQ(m.AddVertex({0.5, -1.0, -1.0}), S_OK);
                   // Index 8 is the point just added after corners 0 to 7. The two fin triangles
                   // are each other's reverse, so the edge from 0 to 1 is run twice each way:
                   // directions balance, and only the count of four faces makes the mesh Open.
                   ASSERT_EQ(m.AddTriangle(0, 1, 8), S_OK);
                   ASSERT_EQ(m.AddTriangle(1, 0, 8), S_OK);
                 },
                 Shape::Open},
        ShapeRow{"CubeWithADoubledFace",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   ASSERT_EQ(m.AddTriangle(0, 2, 3), S_OK);
                 },
                 Shape::Open},
        ShapeRow{"CubeWithSeamsOfSplitPoints",
                 [](ZELVisMesh& m) {
                   // Four points of its own for each face, as a textured box has.
                   m = PlainCopy(ZELVisMesh::MakeTexturedBox({0, 0, 0}, {1, 2, 3}, {}));
                 },
                 Shape::Closed},
        ShapeRow{"CubeWithADegenerateTriangle",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   // Two equal corners span no area. Were this triangle counted, the edge from 0
                   // to 1 would have more than two faces; the expected Closed means it is passed
                   // over.
                   ASSERT_EQ(m.AddTriangle(0, 1, 1), S_OK);
                 },
                 Shape::Closed},
        ShapeRow{"TwoCubesApart",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   AddCube(m, 3, 0, 0);
                 },
                 Shape::Closed},
        ShapeRow{"ALargeCubeAndATinyOneFarAway",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   ZELVisMesh tiny;
                   AddCube(tiny, 0, 0, 0);
                   const auto base = static_cast<unsigned int>(m.GetVertexCount());
                   for (const ZELMathPoint& p : tiny.GetVertices()) {
                     // Scaled to a side of 0.001 and moved to x = 500, the second cube has a
                     // volume of 1e-9 beside the first one's 1. Neither the distance nor the small
                     // size may turn the mesh Open.
                     ASSERT_EQ(
                         m.AddVertex({500.0 + 1e-3 * p.GetX(), 1e-3 * p.GetY(), 1e-3 * p.GetZ()}),
                         S_OK);
                   }
                   for (const ZELVisTriangle& c : tiny.GetTriangles()) {
                     ASSERT_EQ(m.AddTriangle(base + c[0], base + c[1], base + c[2]), S_OK);
                   }
                 },
                 Shape::Closed},
        ShapeRow{"AThinBoxIsStillASolid",
                 [](ZELVisMesh& m) {
                   // A height of 1e-7 gives a volume of 1e-7, which must still count as positive,
                   // unlike the exact zero of the flat square below.
                   m = PlainCopy(ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1e-7}, {}));
                 },
                 Shape::Closed},
        ShapeRow{"TwoCubesOneInsideOut",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   // Every edge is properly paired in both cubes; what makes the mesh Open is the
                   // second one's volume of -1. The verdict asks for a positive volume of each
                   // part.
                   AddCube(m, 3, 0, 0, true);
                 },
                 Shape::Open},
        ShapeRow{"AnIndexOutOfRange",
                 [](ZELVisMesh& m) {
                   AddCube(m, 0, 0, 0);
                   // The mesh has corners 0 to 7, yet AddTriangle accepts 99. ClassifyShape must
                   // also succeed and report the mesh as Open rather than fail.
                   ASSERT_EQ(m.AddTriangle(0, 1, 99), S_OK);
                 },
                 Shape::Open},
        ShapeRow{"AFlatSquareWithTwoSides",
                 [](ZELVisMesh& m) {
                   for (const ZELMathPoint& p : {ZELMathPoint{0, 0, 0}, ZELMathPoint{1, 0, 0},
                                                 ZELMathPoint{1, 1, 0}, ZELMathPoint{0, 1, 0}}) {
                     ASSERT_EQ(m.AddVertex(p), S_OK);
                   }
                   ASSERT_EQ(m.AddQuad(0, 1, 2, 3), S_OK);
                   // The same corners in reverse order: the side from 0 to 1 in one quad runs from
                   // 1 to 0 in the other, so the outline is paired, but the two sheets enclose no
                   // volume.
                   ASSERT_EQ(m.AddQuad(0, 3, 2, 1), S_OK);
                 },
                 Shape::Open},
        ShapeRow{
            "AQuad",
            [](ZELVisMesh& m) {
              m = PlainCopy(ZELVisMesh::MakeQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}));
            },
            Shape::Open},
        ShapeRow{"NoTriangles", [](ZELVisMesh& m) { ASSERT_EQ(m.AddVertex({}), S_OK); },
                 Shape::Open}),
    [](const testing::TestParamInfo<ShapeRow>& row) { return std::string(row.param.Name); });

// Meshes of many pieces, which all the pool's threads weld, pair and sum
// at once: each must come out as one thread would find it.

// A smooth sphere of 86,400 triangles (seams of split points, poles of
// degenerate triangles), its triangles changed by `change`, as a plain mesh.
ZELVisMesh LargeSphere(const std::function<void(std::vector<ZELVisTriangle>&)>& change) {
  const ZELVisMesh sphere = ZELVisMesh::MakeSmoothSphere({0, 0, 0}, 1.0, 180, 240, {});
  std::vector<ZELVisTriangle> triangles = sphere.GetTriangles();
  change(triangles);
  ZELVisMesh plain;
  std::span<ZELMathPoint> points;
  std::span<ZELVisTriangle> corners;
  EXPECT_EQ(plain.AddVertices(sphere.GetVertexCount(), points), S_OK);
  EXPECT_EQ(plain.AddTriangles(triangles.size(), corners), S_OK);
  // The two calls above only make room; the content is written through the spans they handed out.
  // The point span has to stay valid across AddTriangles.
  std::copy(sphere.GetVertices().begin(), sphere.GetVertices().end(), points.begin());
  std::copy(triangles.begin(), triangles.end(), corners.begin());
  return plain;
}

// The same triangles again, their corners moved by `offset` points.
void AddAgain(std::vector<ZELVisTriangle>& triangles, std::size_t count, unsigned int offset,
              bool reversed) {
  // The bound is a copy taken before the list grows. Callers pass all.size(), and testing the live
  // size here would keep the loop chasing its own additions.
  for (std::size_t i = 0; i < count; ++i) {
    // Copied, not referenced, because push_back may move the list's storage while t is still being
    // read.
    const ZELVisTriangle t = triangles[i];
    triangles.push_back(reversed ? ZELVisTriangle{t[0] + offset, t[2] + offset, t[1] + offset}
                                 : ZELVisTriangle{t[0] + offset, t[1] + offset, t[2] + offset});
  }
}

// Change edits the triangle list before the mesh is built and may refer to points that only Extend
// adds afterwards, so a row with shifted triangles needs both.
struct LargeRow {
  const char* Name;
  std::function<void(std::vector<ZELVisTriangle>&)> Change;
  std::function<void(ZELVisMesh&)> Extend; // points beside the sphere's, or nothing
  Shape Expected;
};

class ZELVisMeshLargeShape : public testing::TestWithParam<LargeRow> {};

TEST_P(ZELVisMeshLargeShape, IsFoundAsOneThreadFindsIt) {
  ZELVisMesh mesh = LargeSphere(GetParam().Change);
  // A row with nullptr leaves this function empty, and calling an empty std::function throws.
  if (GetParam().Extend) {
    GetParam().Extend(mesh);
  }
  // Keeps the cases large: the plain sphere has 86,400 triangles and the doubled ones 172,800. A
  // much coarser sphere would fail here.
  ASSERT_GT(mesh.GetTriangleCount(), 80000U);
  ASSERT_EQ(mesh.ClassifyShape(), S_OK);
  EXPECT_EQ(mesh.GetShape(), GetParam().Expected);
}

// A second sphere's points, two units along x.
void SecondSphere(ZELVisMesh& mesh) {
  const std::size_t count = mesh.GetVertexCount();
  std::span<ZELMathPoint> points;
  ASSERT_EQ(mesh.AddVertices(count, points), S_OK);
  for (std::size_t i = 0; i < count; ++i) {
    // Read from the mesh after it has grown, since growing may have moved the earlier points.
    const ZELMathPoint& p = mesh.GetVertices()[i];
    // With a radius of 1 the spheres span x from -1 to 1 and from 1 to 3, so they can touch at a
    // point but share no edge.
    points[i] = {p.GetX() + 2.0, p.GetY(), p.GetZ()};
  }
}

// 43,621 points: one row and one column more than the 180 and 240 cells LargeSphere asks for. The
// two must change together, or the shifted triangles refer to the wrong points.
constexpr unsigned int SpherePoints = 181 * 241;

INSTANTIATE_TEST_SUITE_P(
    Meshes, ZELVisMeshLargeShape,
    testing::Values(
        LargeRow{"Sphere", [](std::vector<ZELVisTriangle>&) {}, nullptr, Shape::Closed},
        LargeRow{"SphereWithEveryTriangleTwice",
                 [](std::vector<ZELVisTriangle>& all) { AddAgain(all, all.size(), 0, false); },
                 nullptr, Shape::Open},
        LargeRow{"SphereWithEveryTriangleTwiceOnceEachWay",
                 [](std::vector<ZELVisTriangle>& all) { AddAgain(all, all.size(), 0, true); },
                 nullptr, Shape::Open},
        LargeRow{"SphereTurnedInsideOut",
                 [](std::vector<ZELVisTriangle>& all) {
                   // Every edge still has two opposite faces after this, so the negative volume
                   // alone decides.
                   for (ZELVisTriangle& c : all) {
                     std::swap(c[1], c[2]);
                   }
                 },
                 nullptr, Shape::Open},
        LargeRow{"TwoSpheresApart",
                 [](std::vector<ZELVisTriangle>& all) {
                   AddAgain(all, all.size(), SpherePoints, false);
                 },
                 SecondSphere, Shape::Closed},
        LargeRow{
            "TwoSpheresOneInsideOut",
            [](std::vector<ZELVisTriangle>& all) { AddAgain(all, all.size(), SpherePoints, true); },
            SecondSphere, Shape::Open}),
    [](const testing::TestParamInfo<LargeRow>& row) { return std::string(row.param.Name); });

TEST(ZELVisMeshShape, EverySolidMadeHereIsClosedReadAsAPlainMesh) {
  const ZELVisColor color{10, 20, 30};
  const ZELVisMesh solids[] = {
      ZELVisMesh::MakeBox({-1, -2, -3}, {1, 2, 3}, color),
      ZELVisMesh::MakeTexturedBox({0, 0, 0}, {0.5, 0.5, 4}, color),
      ZELVisMesh::MakePyramid({1, 1, 0}, 0.6, 1.3, color),
      ZELVisMesh::MakeSphere({2, 0, 0.7}, 0.7, 12, 24, color),
      ZELVisMesh::MakeSmoothSphere({2, 0, 0.7}, 0.7, 3, 5, color),
  };
  for (const ZELVisMesh& solid : solids) {
    EXPECT_EQ(solid.GetShape(), Shape::ConvexSolid);
    ZELVisMesh plain = PlainCopy(solid);
    ASSERT_EQ(plain.ClassifyShape(), S_OK);
    EXPECT_EQ(plain.GetShape(), Shape::Closed) << solid.GetVertexCount() << " points";
    // Classifying a solid keeps what its maker knew.
    ZELVisMesh known = solid;
    ASSERT_EQ(known.ClassifyShape(), S_OK);
    EXPECT_EQ(known.GetShape(), Shape::ConvexSolid);
  }
}

// A mesh large enough to have its edges and parts checked by the pool's
// threads is told closed, and open once one face is gone or one is turned
// over.
TEST(ZELVisMeshShape, LargeMeshesAreClassifiedAsSmallOnesAre) {
  const ZELVisMesh sphere = ZELVisMesh::MakeSphere({0, 0, 0}, 1.0, 256, 160, {10, 20, 30});
  // At least 65,536 triangles, so that a coarser sphere fails here instead of quietly testing a
  // small mesh.
  ASSERT_GE(sphere.GetTriangleCount(), 1U << 16U);
  ZELVisMesh whole = PlainCopy(sphere);
  ASSERT_EQ(whole.ClassifyShape(), S_OK);
  EXPECT_EQ(whole.GetShape(), Shape::Closed);
  // Rebuilds the sphere with its middle triangle left out or, with turnOver, reversed, and gives
  // the shape found.
  const auto edited = [&](bool turnOver) {
    ZELVisMesh mesh;
    for (const ZELMathPoint& point : sphere.GetVertices()) {
      EXPECT_EQ(mesh.AddVertex(point), S_OK);
    }
    const auto& triangles = sphere.GetTriangles();
    for (std::size_t k = 0; k < triangles.size(); ++k) {
      const ZELVisTriangle& t = triangles[k];
      if (k == triangles.size() / 2 && !turnOver) {
        continue;
      }
      const bool turned = k == triangles.size() / 2 && turnOver;
      EXPECT_EQ(mesh.AddTriangle(t[0], turned ? t[2] : t[1], turned ? t[1] : t[2]), S_OK);
    }
    EXPECT_EQ(mesh.ClassifyShape(), S_OK);
    return mesh.GetShape();
  };
  EXPECT_EQ(edited(false), Shape::Open) << "a face gone";
  EXPECT_EQ(edited(true), Shape::Open) << "a face turned over";
}

TEST(ZELVisMeshShape, AddingAPointOrATriangleMakesTheShapeUnknownAgain) {
  ZELVisMesh mesh;
  AddCube(mesh, 0, 0, 0);
  ASSERT_EQ(mesh.ClassifyShape(), S_OK);
  ASSERT_EQ(mesh.GetShape(), Shape::Closed);
  ZELVisMesh withPoint = mesh;
  ASSERT_EQ(withPoint.AddVertex({5, 5, 5}), S_OK);
  EXPECT_EQ(withPoint.GetShape(), Shape::Unclassified);
  EXPECT_FALSE(withPoint.IsClosed());
  ZELVisMesh withTriangle = mesh;
  // The cube's bottom is split from 0 to 3, so the side from 1 to 2 is new and has one face, while
  // the edge from 0 to 1 gets a third. That makes the mesh Open once classified again.
  ASSERT_EQ(withTriangle.AddTriangle(0, 1, 2), S_OK);
  EXPECT_EQ(withTriangle.GetShape(), Shape::Unclassified);
  ASSERT_EQ(withTriangle.ClassifyShape(), S_OK);
  EXPECT_EQ(withTriangle.GetShape(), Shape::Open);
  // Attributes change no shape.
  ASSERT_EQ(mesh.AddNormal({}), S_OK);
  EXPECT_EQ(mesh.GetShape(), Shape::Closed);
}

TEST(ZELVisMeshShape, AScenesMeshesAreClassifiedAsTheyAreAdded) {
  ZELVisMesh cube;
  AddCube(cube, 0, 0, 0);
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(scene);
  // The cube goes in unclassified, so the Closed read back below was found by the scene.
  ASSERT_EQ(scene->AddMesh(cube), S_OK);
  ASSERT_EQ(
      scene->AddMesh(PlainCopy(ZELVisMesh::MakeQuad({}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}))),
      S_OK);
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeSphere({}, 1, 4, 6, {})), S_OK);
  EXPECT_EQ(scene->GetMesh(0)->GetShape(), Shape::Closed);
  EXPECT_EQ(scene->GetMesh(1)->GetShape(), Shape::Open);
  EXPECT_EQ(scene->GetMesh(2)->GetShape(), Shape::ConvexSolid);
  EXPECT_EQ(scene->GetMesh(0)->GetBoxMin(), (ZELMathPoint{0, 0, 0}));
  EXPECT_EQ(scene->GetMesh(0)->GetBoxMax(), (ZELMathPoint{1, 1, 1}));
  // The default scene's ground is open, its solids convex.
  auto defaultScene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  ASSERT_TRUE(defaultScene);
  // Rests on the order in which the default scene holds its meshes: the ground at 0 and a solid at
  // 5.
  EXPECT_EQ(defaultScene->GetMesh(0)->GetShape(), Shape::Open);
  EXPECT_EQ(defaultScene->GetMesh(5)->GetShape(), Shape::ConvexSolid);
}

TEST(ZELVisMeshShape, BackFacesMayGoOnlyWhenTheyCannotBeSeen) {
  ZELVisMesh closed;
  AddCube(closed, 0, 0, 0);
  ZELVisMesh unclassified = closed;
  ASSERT_EQ(closed.ClassifyShape(), S_OK);
  ZELVisMesh open = PlainCopy(ZELVisMesh::MakeQuad({}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}));
  ASSERT_EQ(open.ClassifyShape(), S_OK);
  // The same Open square in all but its material, so the differing result comes from the
  // sidedness.
  ZELVisMesh oneSided = open;
  ZELVisMaterial material;
  material.SetSidedness(ZELVisMaterial::Sidedness::OneSided);
  oneSided.SetMaterial(material);
  const ZELVisMesh convex = ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1}, {});
  // Mesh is a reference, so the meshes have to outlive the table; they are declared above it in
  // the same test.
  struct Row {
    const char* Name;
    const ZELVisMesh& Mesh;
    ZELMathPoint Eye;
    double ClipRadius;
    Culling Expected;
  };
  // The eye at x = 1.05 is outside the cube but 0.05 from its face, within the clip radius of 0.1,
  // so the near plane could cut in and show the inside. The eye at (-0.2, -0.2, -0.2) is about
  // 0.35 from the nearest corner and clears it.
  const Row rows[] = {
      {"ClosedSeenFromFarAway", closed, {5, 0.5, 0.5}, 0.1, Culling::BackFaces},
      {"ClosedSeenFromBelowACorner", closed, {-0.2, -0.2, -0.2}, 0.1, Culling::BackFaces},
      {"ClosedWithTheEyeInside", closed, {0.5, 0.5, 0.5}, 0.1, Culling::None},
      {"ClosedWithTheNearPlaneReachingIn", closed, {1.05, 0.5, 0.5}, 0.1, Culling::None},
      {"ConvexSeenFromOutside", convex, {5, 5, 5}, 0.1, Culling::BackFaces},
      {"ConvexWithTheEyeInside", convex, {0.5, 0.5, 0.5}, 0.1, Culling::None},
      {"UnclassifiedIsNeverCulled", unclassified, {5, 0.5, 0.5}, 0.1, Culling::None},
      {"OpenIsNeverCulled", open, {0.5, 0.5, 5}, 0.1, Culling::None},
      {"OneSidedIsAlwaysCulled", oneSided, {0.5, 0.5, 0.0}, 0.1, Culling::BackFaces},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Mesh.ChooseFaceCulling(row.Eye, row.ClipRadius), row.Expected);
  }
}

} // namespace
