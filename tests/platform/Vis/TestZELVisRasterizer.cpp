// What the rasterizer draws: pictures that change with the viewpoint and
// only with it, the depth test, triangles crossing the near plane, the
// Lambert shading and the fill rule, through small scenes built for each case.

#include "Image/ZELPixelImage.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisScene.h"

#include "ZELVisTestPictures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using zelvistest::CountDifferingPixels;
using zelvistest::MakeViewpoint;
using zelvistest::Picture;
using zelvistest::PixelAt;
using zelvistest::Rgba;
using zelvistest::SameBytes;

constexpr ZELVisColor Black{0, 0, 0};

ZELRefPtr<ZELVisScene> EmptyScene(const ZELVisColor& background) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (scene) {
    scene->SetBackgroundColor(background);
  }
  return scene;
}

// Looking along +y from (0, -10, z) with z up.
ZELRefPtr<ZEL3DViewpoint> FacingPlusY(double height, float viewAngle) {
  return MakeViewpoint({0.0, -10.0, height}, ZELMathDirection(0.0, 1.0, 0.0),
                       ZELMathDirection(0.0, 0.0, 1.0), viewAngle);
}

TEST(ZELVisRasterizer, DefaultSceneDependsOnTheViewpointAndOnNothingElse) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer && viewer->GetScene() != nullptr);
  ZELVisScene* scene = viewer->GetScene();
  auto front = Picture(scene, viewer->GetMainViewpoint(), 320, 180);
  auto again = Picture(scene, viewer->GetMainViewpoint(), 320, 180);
  // The opposite side of the scene, at the same height.
  auto behind = MakeViewpoint({-6.5, 8.5, 5.0}, ZELMathDirection(6.5, -8.2, -4.4),
                              ZELMathDirection(0.0, 0.0, 1.0), 40.0F);
  ASSERT_TRUE(behind);
  auto back = Picture(scene, behind.Get(), 320, 180);
  ASSERT_TRUE(front && again && back);
  EXPECT_TRUE(SameBytes(*front, *again)) << "the same view twice must give the same bytes";
  EXPECT_GT(CountDifferingPixels(*front, *back), 320U * 180U / 10U);
}

TEST(ZELVisRasterizer, ViewpointLookingAwayShowsOnlyTheBackground) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  ASSERT_TRUE(scene);
  auto empty = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(empty);
  empty->SetBackgroundGradient(scene->GetBackgroundTop(), scene->GetBackgroundBottom());
  // Above everything (the tallest solid ends at z = 2.2), looking up.
  auto up = MakeViewpoint({0.0, 0.0, 10.0}, ZELMathDirection(0.0, 0.0, 1.0),
                          ZELMathDirection(0.0, 1.0, 0.0), 60.0F);
  ASSERT_TRUE(up);
  auto sky = Picture(scene.Get(), up.Get(), 160, 90);
  auto background = Picture(empty.Get(), up.Get(), 160, 90);
  ASSERT_TRUE(sky && background);
  EXPECT_TRUE(SameBytes(*sky, *background));
  // The gradient runs from the top colour to the bottom one.
  const ZELVisColor& top = scene->GetBackgroundTop();
  const ZELVisColor& bottom = scene->GetBackgroundBottom();
  EXPECT_EQ(PixelAt(*sky, 80, 0), (Rgba{top.Red, top.Green, top.Blue, 255}));
  EXPECT_EQ(PixelAt(*sky, 80, 89), (Rgba{bottom.Red, bottom.Green, bottom.Blue, 255}));
}

TEST(ZELVisRasterizer, NearerCubeHidesTheFartherOneWhateverTheMeshOrder) {
  ZELLiveObjectGuard guard;
  const ZELVisMesh red =
      ZELVisMesh::MakeBox({-0.5, -3.5, 0.0}, {0.5, -2.5, 1.0}, ZELVisColor{220, 30, 30});
  const ZELVisMesh blue =
      ZELVisMesh::MakeBox({-2.0, 0.0, -1.0}, {2.0, 2.0, 2.0}, ZELVisColor{30, 30, 220});
  auto redFirst = EmptyScene(Black);
  auto blueFirst = EmptyScene(Black);
  ASSERT_TRUE(redFirst && blueFirst);
  ASSERT_EQ(redFirst->AddMesh(red), S_OK);
  ASSERT_EQ(redFirst->AddMesh(blue), S_OK);
  ASSERT_EQ(blueFirst->AddMesh(blue), S_OK);
  ASSERT_EQ(blueFirst->AddMesh(red), S_OK);
  // Light from the camera's side: the faces seen are fully lit, in their own colours.
  redFirst->SetLightDirection(ZELMathDirection(0.0, 1.0, 0.0));
  blueFirst->SetLightDirection(ZELMathDirection(0.0, 1.0, 0.0));
  auto camera = FacingPlusY(0.5, 40.0F);
  ASSERT_TRUE(camera);
  auto a = Picture(redFirst.Get(), camera.Get(), 161, 91);
  auto b = Picture(blueFirst.Get(), camera.Get(), 161, 91);
  ASSERT_TRUE(a && b);
  // The centre ray meets the red cube first; beside the red cube the blue one shows.
  // (Red spans columns 71-90, blue 56-105.)
  EXPECT_EQ(PixelAt(*a, 80, 45), (Rgba{220, 30, 30, 255}));
  EXPECT_EQ(PixelAt(*a, 60, 45), (Rgba{30, 30, 220, 255}));
  EXPECT_TRUE(SameBytes(*a, *b));
}

TEST(ZELVisRasterizer, GroundTriangleReachingBehindTheCameraIsClippedNotFlipped) {
  ZELLiveObjectGuard guard;
  // A ground triangle on z = 0 around and far behind the camera, lit straight from above.
  auto scene = EmptyScene(Black);
  ASSERT_TRUE(scene);
  ZELVisMesh ground(ZELVisColor{40, 200, 40});
  ASSERT_EQ(ground.AddVertex({-100.0, -100.0, 0.0}), S_OK);
  ASSERT_EQ(ground.AddVertex({100.0, -100.0, 0.0}), S_OK);
  ASSERT_EQ(ground.AddVertex({0.0, 100.0, 0.0}), S_OK);
  ASSERT_EQ(ground.AddTriangle(0, 1, 2), S_OK);
  ASSERT_EQ(scene->AddMesh(ground), S_OK);
  scene->SetLightDirection(ZELMathDirection(0.0, 0.0, -1.0));
  // One unit above the ground, at (0, 0): inside the triangle's outline.
  auto camera = MakeViewpoint({0.0, 0.0, 1.0}, ZELMathDirection(0.0, 1.0, 0.0),
                              ZELMathDirection(0.0, 0.0, 1.0), 60.0F);
  ASSERT_TRUE(camera);
  ZELVisRasterizer rasterizer;
  ASSERT_EQ(rasterizer.Resize(160, 90), S_OK);
  rasterizer.SetViewpoint(*camera);
  rasterizer.DrawScene(scene.Get(), ZELVisBackground::Gradient, 1.0F, ZELVisHighlight::Shown);
  EXPECT_EQ(rasterizer.GetDrawnTriangleCount(), 1U);
  EXPECT_EQ(rasterizer.GetClippedTriangleCount(), 1U);
  // Rows above the horizon (row 45) show the sky; from row 60 down (ground
  // within 5 units, where the triangle is 95 units wide) every pixel is ground,
  // lit fully from straight above.
  unsigned int wrongSky = 0;
  unsigned int wrongGround = 0;
  for (unsigned int y = 0; y < 90; ++y) {
    for (unsigned int x = 0; x < 160; ++x) {
      std::uint8_t rgba[4];
      rasterizer.GetPixel(x, y, rgba);
      const Rgba pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
      wrongSky += y < 45 && pixel != Rgba{0, 0, 0, 255} ? 1U : 0U;
      wrongGround += y >= 60 && pixel != Rgba{40, 200, 40, 255} ? 1U : 0U;
    }
  }
  EXPECT_EQ(wrongSky, 0U);
  EXPECT_EQ(wrongGround, 0U);
}

TEST(ZELVisRasterizer, TriangleWhollyBehindTheCameraDrawsNothing) {
  ZELLiveObjectGuard guard;
  auto scene = EmptyScene(Black);
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeQuad({-5.0, -20.0, -5.0}, {5.0, -20.0, -5.0},
                                                {5.0, -20.0, 5.0}, {-5.0, -20.0, 5.0},
                                                ZELVisColor{255, 255, 255})),
            S_OK);
  auto camera = FacingPlusY(0.0, 60.0F);
  ASSERT_TRUE(camera);
  ZELVisRasterizer rasterizer;
  ASSERT_EQ(rasterizer.Resize(64, 36), S_OK);
  rasterizer.SetViewpoint(*camera);
  rasterizer.DrawScene(scene.Get(), ZELVisBackground::Gradient, 1.0F, ZELVisHighlight::Shown);
  EXPECT_EQ(rasterizer.GetDrawnTriangleCount(), 0U);
  auto picture = Picture(scene.Get(), camera.Get(), 64, 36);
  auto nothing = Picture(EmptyScene(Black).Get(), camera.Get(), 64, 36);
  ASSERT_TRUE(picture && nothing);
  EXPECT_TRUE(SameBytes(*picture, *nothing));
}

TEST(ZELVisRasterizer, FaceTurnedTowardsTheLightIsBrighterThanFacesTurnedAway) {
  ZELLiveObjectGuard guard;
  auto scene = EmptyScene(Black);
  ASSERT_TRUE(scene);
  // Light straight down; ambient share 0.3, the rest Lambert.
  scene->SetLightDirection(ZELMathDirection(0.0, 0.0, -1.0));
  scene->SetAmbient(0.3F);
  const ZELVisColor grey{200, 200, 200};
  // Three quads facing the camera at y = 0: upright (normal -y, perpendicular
  // to the light), tilted up (normal (0, -1, 1) / sqrt 2) and tilted down
  // (normal (0, -1, -1) / sqrt 2, away from the light).
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeQuad({-2.0, 0.0, -0.75}, {-0.5, 0.0, -0.75},
                                                {-0.5, 0.0, 0.75}, {-2.0, 0.0, 0.75}, grey)),
            S_OK);
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeQuad({0.5, -0.75, -0.75}, {2.0, -0.75, -0.75},
                                                {2.0, 0.75, 0.75}, {0.5, 0.75, 0.75}, grey)),
            S_OK);
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeQuad({2.5, 0.75, -0.75}, {4.0, 0.75, -0.75},
                                                {4.0, -0.75, 0.75}, {2.5, -0.75, 0.75}, grey)),
            S_OK);
  auto camera = FacingPlusY(0.0, 40.0F);
  ASSERT_TRUE(camera);
  auto picture = Picture(scene.Get(), camera.Get(), 160, 90);
  ASSERT_TRUE(picture);
  // Quad centres at x = -1.25, 1.25 and 3.25, ten units away: columns
  // 80 + 80 * x / (10 tan 20 deg * 16 / 9), i.e. about 65, 95 and 120.
  const Rgba upright = PixelAt(*picture, 65, 45);
  const Rgba tiltedUp = PixelAt(*picture, 95, 45);
  const Rgba tiltedDown = PixelAt(*picture, 120, 45);
  // 200 * 0.3 = 60 without light; 200 * (0.3 + 0.7 * cos 45 deg) = 159.
  EXPECT_EQ(upright, (Rgba{60, 60, 60, 255}));
  EXPECT_EQ(tiltedDown, (Rgba{60, 60, 60, 255}));
  EXPECT_EQ(tiltedUp, (Rgba{159, 159, 159, 255}));
}

TEST(ZELVisRasterizer, QuadSplitAlongItsDiagonalLeavesNoGap) {
  ZELLiveObjectGuard guard;
  auto scene = EmptyScene(Black);
  ASSERT_TRUE(scene);
  scene->SetAmbient(1.0F);
  // A 4 x 4 square at distance 10 with a 90-degree view on a square picture:
  // it covers the middle fifth of both sides, columns and rows 40 to 59.
  ASSERT_EQ(
      scene->AddMesh(ZELVisMesh::MakeQuad({-2.0, 0.0, -2.0}, {2.0, 0.0, -2.0}, {2.0, 0.0, 2.0},
                                          {-2.0, 0.0, 2.0}, ZELVisColor{250, 250, 250})),
      S_OK);
  auto camera = FacingPlusY(0.0, 90.0F);
  ASSERT_TRUE(camera);
  auto picture = Picture(scene.Get(), camera.Get(), 100, 100);
  ASSERT_TRUE(picture);
  unsigned int covered = 0;
  for (unsigned int y = 0; y < 100; ++y) {
    for (unsigned int x = 0; x < 100; ++x) {
      const bool lit = PixelAt(*picture, x, y) == Rgba{250, 250, 250, 255};
      const bool inside = x >= 40 && x < 60 && y >= 40 && y < 60;
      EXPECT_EQ(lit, inside) << "pixel " << x << ", " << y;
      covered += lit ? 1U : 0U;
    }
  }
  EXPECT_EQ(covered, 400U);
}

// Signed distance of a point to a convex polygon's boundary (corners
// anticlockwise as seen on the screen), positive inside.
double SignedDistanceInside(const std::vector<std::array<double, 2>>& polygon, double px,
                            double py) {
  double nearest = 1e300;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& p = polygon[i];
    const auto& q = polygon[(i + 1) % polygon.size()];
    const double ex = q[0] - p[0];
    const double ey = q[1] - p[1];
    const double side =
        (ey * (px - p[0]) - ex * (py - p[1])) / std::hypot(ex, ey); // left is inside
    nearest = std::min(nearest, side);
  }
  return nearest;
}

// Random convex polygons drawn as fans facing the camera: every pixel whose
// centre lies clearly inside is drawn, whatever fan edge passes through it,
// and none clearly outside. The plane faces the camera at a constant depth,
// so the picture is an affine image of it: world (x, z) is pixel
// (5 x + 50, 50 - 5 z).
TEST(ZELVisRasterizer, RandomFansCoverTheirInsideExactlyWithoutCracks) {
  ZELLiveObjectGuard guard;
  auto camera = FacingPlusY(0.0, 90.0F);
  ASSERT_TRUE(camera);
  std::mt19937 random(20261223);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int corners = 3 + static_cast<int>(unit(random) * 14.0);
    const double cx = unit(random) * 8.0 - 4.0;
    const double cz = unit(random) * 8.0 - 4.0;
    const double radius = 0.5 + unit(random) * 7.0;
    const double turn = unit(random) * 6.283185307179586;
    ZELVisMesh fan(ZELVisColor{250, 250, 250});
    ASSERT_EQ(fan.AddVertex({cx, 0.0, cz}), S_OK);
    std::vector<std::array<double, 2>> polygon; // in pixels
    for (int i = 0; i < corners; ++i) {
      const double angle = turn + 6.283185307179586 * i / corners;
      const double x = cx + radius * std::cos(angle);
      const double z = cz + radius * std::sin(angle);
      ASSERT_EQ(fan.AddVertex({x, 0.0, z}), S_OK);
      polygon.push_back({5.0 * x + 50.0, 50.0 - 5.0 * z});
    }
    for (int i = 0; i < corners; ++i) {
      ASSERT_EQ(fan.AddTriangle(0, static_cast<unsigned int>(1 + i),
                                static_cast<unsigned int>(1 + (i + 1) % corners)),
                S_OK);
    }
    auto scene = EmptyScene(Black);
    ASSERT_TRUE(scene);
    scene->SetAmbient(1.0F);
    ASSERT_EQ(scene->AddMesh(fan), S_OK);
    auto picture = Picture(scene.Get(), camera.Get(), 100, 100);
    ASSERT_TRUE(picture);
    for (unsigned int y = 0; y < 100; ++y) {
      for (unsigned int x = 0; x < 100; ++x) {
        const double distance = SignedDistanceInside(polygon, x + 0.5, y + 0.5);
        // Corners snap to 1/256 pixel, which moves an edge by less than 1/256.
        if (std::abs(distance) < 1.0 / 256.0) {
          continue; // on the boundary, or made so by the snap: the fill rule decides
        }
        const bool lit = PixelAt(*picture, x, y) == Rgba{250, 250, 250, 255};
        ASSERT_EQ(lit, distance > 0.0) << "pixel " << x << ", " << y;
      }
    }
  }
}

// The default scene as it is, and again with every solid's shape unknown
// (a point added that no triangle uses), so that every face is drawn.
ZELRefPtr<ZELVisScene> DefaultSceneWithoutKnownSolids() {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  if (!scene) {
    return scene;
  }
  std::vector<ZELVisMesh> meshes;
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    meshes.push_back(*scene->GetMesh(i));
    (void)meshes.back().AddVertex({0.0, 0.0, 0.0});
  }
  scene->RemoveAllMeshes();
  for (const ZELVisMesh& mesh : meshes) {
    (void)scene->AddMesh(mesh);
  }
  return scene;
}

TEST(ZELVisRasterizer, SolidsDrawnWithoutTheirFacesTurnedAwayLookTheSame) {
  ZELLiveObjectGuard guard;
  auto solids = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  auto unknown = DefaultSceneWithoutKnownSolids();
  ASSERT_TRUE(solids && unknown);
  std::size_t known = 0;
  for (std::size_t i = 0; i < solids->GetMeshCount(); ++i) {
    known += solids->GetMesh(i)->IsConvexSolid() ? 1U : 0U;
    EXPECT_FALSE(unknown->GetMesh(i)->IsConvexSolid());
  }
  ASSERT_EQ(known, 4U);
  // Views from afar, from near the solids, from inside the sphere and with
  // the near plane cutting a box, at a preview's size and another.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::array<ZELMathPoint, 3> targets = {
      ZELMathPoint(2.0, 0.0, 0.7), ZELMathPoint(-2.0, 0.0, 0.5), ZELMathPoint(0.0, 0.0, 0.6)};
  for (int view = 0; view < 60; ++view) {
    SCOPED_TRACE(view);
    const ZELMathPoint& target = targets[static_cast<std::size_t>(view) % targets.size()];
    const double angle = 6.283 * unit(random);
    const double distance = view < 6 ? 0.3 : 0.6 + 12.0 * unit(random) * unit(random);
    const ZELMathPoint eye(target.GetX() + distance * std::cos(angle),
                           target.GetY() + distance * std::sin(angle),
                           target.GetZ() + (view < 6 ? 0.0 : 4.0 * unit(random)));
    auto viewpoint =
        MakeViewpoint(eye,
                      ZELMathDirection(target.GetX() - eye.GetX() + 0.01,
                                       target.GetY() - eye.GetY(), target.GetZ() - eye.GetZ()),
                      ZELMathDirection(0.0, 0.0, 1.0), 50.0F);
    ASSERT_TRUE(viewpoint);
    for (const auto& [width, height] : {std::pair{160U, 90U}, std::pair{333U, 200U}}) {
      auto culled = Picture(solids.Get(), viewpoint.Get(), width, height);
      auto whole = Picture(unknown.Get(), viewpoint.Get(), width, height);
      ASSERT_TRUE(culled && whole);
      EXPECT_TRUE(SameBytes(*culled, *whole)) << CountDifferingPixels(*culled, *whole);
    }
  }
}

TEST(ZELVisRasterizer, FlatSolidsAreDrawnWhole) {
  ZELLiveObjectGuard guard;
  // A box without height and a pyramid without height: every face lies in
  // one plane through the inside point, so none may be taken for a face
  // turned away.
  const std::array<ZELVisMesh, 2> flat = {
      ZELVisMesh::MakeBox({-1.3, -0.7, 0.2}, {0.9, 1.1, 0.2}, {200, 60, 40}),
      ZELVisMesh::MakePyramid({0.4, 0.3, 0.5}, 0.8, 0.0, {40, 160, 70})};
  auto known = EmptyScene(Black);
  auto unknown = EmptyScene(Black);
  ASSERT_TRUE(known && unknown);
  for (const ZELVisMesh& mesh : flat) {
    ASSERT_TRUE(mesh.IsConvexSolid());
    ASSERT_EQ(known->AddMesh(mesh), S_OK);
    ZELVisMesh copy = mesh;
    ASSERT_EQ(copy.AddVertex({0.0, 0.0, 0.0}), S_OK);
    ASSERT_EQ(unknown->AddMesh(copy), S_OK);
  }
  for (int view = 0; view < 24; ++view) {
    SCOPED_TRACE(view);
    const double angle = 0.2618 * view;
    const ZELMathPoint eye(5.0 * std::cos(angle), 5.0 * std::sin(angle), 0.6 + 0.3 * (view % 5));
    auto viewpoint =
        MakeViewpoint(eye, ZELMathDirection(-eye.GetX(), -eye.GetY(), 0.3 - eye.GetZ()),
                      ZELMathDirection(0.0, 0.0, 1.0), 45.0F);
    ASSERT_TRUE(viewpoint);
    auto culled = Picture(known.Get(), viewpoint.Get(), 200, 120);
    auto whole = Picture(unknown.Get(), viewpoint.Get(), 200, 120);
    auto nothing = Picture(EmptyScene(Black).Get(), viewpoint.Get(), 200, 120);
    ASSERT_TRUE(culled && whole && nothing);
    EXPECT_TRUE(SameBytes(*culled, *whole)) << CountDifferingPixels(*culled, *whole);
    EXPECT_GT(CountDifferingPixels(*whole, *nothing), 0U); // the solids are in sight
  }
}

TEST(ZELVisRasterizer, TrianglesWithIndicesOutOfRangeAreSkipped) {
  ZELLiveObjectGuard guard;
  auto scene = EmptyScene(Black);
  ASSERT_TRUE(scene);
  ZELVisMesh broken(ZELVisColor{255, 0, 0});
  ASSERT_EQ(broken.AddVertex({-1.0, 0.0, -1.0}), S_OK);
  ASSERT_EQ(broken.AddVertex({1.0, 0.0, -1.0}), S_OK);
  ASSERT_EQ(broken.AddTriangle(0, 1, 2), S_OK);
  ASSERT_EQ(broken.AddTriangle(0, 1, 4000000000U), S_OK);
  ASSERT_EQ(scene->AddMesh(broken), S_OK);
  auto camera = FacingPlusY(0.0, 60.0F);
  ASSERT_TRUE(camera);
  ZELVisRasterizer rasterizer;
  ASSERT_EQ(rasterizer.Resize(32, 32), S_OK);
  rasterizer.SetViewpoint(*camera);
  rasterizer.DrawScene(scene.Get(), ZELVisBackground::Gradient, 1.0F, ZELVisHighlight::Shown);
  EXPECT_EQ(rasterizer.GetDrawnTriangleCount(), 0U);
}

TEST(ZELVisRasterizer, ResizeRefusesAZeroSideAndOneBeyondTheLargest) {
  ZELVisRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Resize(0, 10), E_INVALIDARG);
  EXPECT_EQ(rasterizer.Resize(10, 0), E_INVALIDARG);
  EXPECT_EQ(rasterizer.Resize(ZELVisRasterizer::MaxSide + 1, 1), E_INVALIDARG);
  EXPECT_EQ(rasterizer.Resize(1, ZELVisRasterizer::MaxSide + 1), E_INVALIDARG);
  EXPECT_EQ(rasterizer.GetWidth(), 0U);
  ASSERT_EQ(rasterizer.Resize(3, 2), S_OK);
  EXPECT_EQ(rasterizer.GetWidth(), 3U);
  EXPECT_EQ(rasterizer.GetHeight(), 2U);
  std::uint8_t rgba[4] = {1, 1, 1, 1};
  rasterizer.GetPixel(3, 0, rgba);
  EXPECT_EQ(rgba[3], 0) << "outside reads transparent black";
}

// Each case copies an 8 x 6 drawing into a uniform image filled with one
// colour: the copied pixels are the drawing's (block means when scaled),
// every other pixel keeps the image's colour.
struct CopyCase {
  const char* Name;
  unsigned int ImageWidth;
  unsigned int ImageHeight;
  unsigned int X;
  unsigned int Y;
  unsigned int Scale;
};

class ZELVisRasterizerCopy : public testing::TestWithParam<CopyCase> {};

// The rounded mean of the scale x scale block of the drawing at (x, y).
Rgba BlockMean(const ZELVisRasterizer& rasterizer, unsigned int x, unsigned int y,
               unsigned int scale) {
  unsigned int sum[4] = {0, 0, 0, 0};
  for (unsigned int sy = 0; sy < scale; ++sy) {
    for (unsigned int sx = 0; sx < scale; ++sx) {
      std::uint8_t rgba[4];
      rasterizer.GetPixel(x * scale + sx, y * scale + sy, rgba);
      for (std::size_t k = 0; k < 4; ++k) {
        sum[k] += rgba[k];
      }
    }
  }
  Rgba mean{};
  for (std::size_t k = 0; k < 4; ++k) {
    mean[k] = static_cast<std::uint8_t>((sum[k] + scale * scale / 2) / (scale * scale));
  }
  return mean;
}

TEST_P(ZELVisRasterizerCopy, CopiedPixelsAreTheDrawingsAndTheRestKeepsItsColour) {
  const CopyCase& row = GetParam();
  ZELVisRasterizer rasterizer;
  ASSERT_EQ(rasterizer.Resize(8, 6), S_OK);
  // A gradient and a column of its own, so that no two neighbours are alike.
  rasterizer.ClearBackground({10, 200, 30}, {250, 20, 130});
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(
      new ZELPixelImage(row.ImageWidth, row.ImageHeight, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image);
  const Rgba fill = {7, 77, 177, 255};
  image->Fill(fill.data());
  ASSERT_EQ(rasterizer.CopyTo(*image, row.X, row.Y, row.Scale), S_OK);
  for (unsigned int y = 0; y < row.ImageHeight; ++y) {
    for (unsigned int x = 0; x < row.ImageWidth; ++x) {
      const bool copied =
          x >= row.X && y >= row.Y && x - row.X < 8 / row.Scale && y - row.Y < 6 / row.Scale;
      const Rgba expected = copied ? BlockMean(rasterizer, x - row.X, y - row.Y, row.Scale) : fill;
      ASSERT_EQ(PixelAt(*image, x, y), expected) << "pixel " << x << ", " << y;
    }
  }
}

const CopyCase CopyCases[] = {
    {"WholeImage", 8, 6, 0, 0, 1},         {"IntoALargerImageAtAnOffset", 12, 10, 3, 2, 1},
    {"CutByASmallerImage", 5, 4, 0, 0, 1}, {"WholeImageHalved", 4, 3, 0, 0, 2},
    {"HalvedAtAnOffset", 9, 9, 2, 5, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisRasterizerCopy, testing::ValuesIn(CopyCases),
                         [](const testing::TestParamInfo<CopyCase>& param) {
                           return std::string(param.param.Name);
                         });

} // namespace
