// Meshes with attributes as the rasterizer draws them: a checker on a plane
// seen at a grazing angle against a per-pixel reference in doubles
// (perspective-correct texture coordinates), a far checker minified to its
// mean grey (the mip levels), vertex colours in linear light, the alpha
// mask and blend (drawn after the opaque triangles, whatever their order),
// smooth shading, and a closed mesh from a plain list of points drawn with
// its back faces left out, the same picture as drawn whole.

#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisScene.h"

#include "ZELVisTestPictures.h"
#include "ZELVisTestTextures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zelvistest::MakeViewpoint;
using zelvistest::Rgba;

constexpr unsigned int Width = 320;
constexpr unsigned int Height = 180;
constexpr float ViewAngle = 60.0F;

// A scene lit by its ambient alone, so that colours come out as given.
ZELRefPtr<ZELVisScene> UnlitScene(const ZELVisColor& background) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (scene) {
    scene->SetBackgroundColor(background);
    scene->SetAmbient(1.0F);
  }
  return scene;
}

// A quad through four corners with texture coordinates, white.
ZELVisMesh TexturedQuad(const std::array<ZELMathPoint, 4>& corners,
                        const std::array<ZELMathPoint2Df, 4>& coordinates, ZELVisTexture* texture,
                        const ZELVisSampler& sampler) {
  ZELVisMesh mesh(ZELVisColor{255, 255, 255});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh.AddVertex(corners[static_cast<std::size_t>(i)]), S_OK);
    EXPECT_EQ(mesh.AddTextureCoordinate(coordinates[static_cast<std::size_t>(i)]), S_OK);
  }
  EXPECT_EQ(mesh.AddQuad(0, 1, 2, 3), S_OK);
  ZELVisMaterial material;
  material.SetTexture(texture);
  material.SetSampler(sampler);
  mesh.SetMaterial(material);
  return mesh;
}

struct Drawn {
  std::vector<Rgba> Pixels;
  [[nodiscard]] const Rgba& At(unsigned int x, unsigned int y) const {
    return Pixels[std::size_t{y} * Width + x];
  }
};

Drawn Draw(const ZELVisScene& scene, const ZEL3DViewpoint& viewpoint,
           ZELVisAntialias antialias = ZELVisAntialias::Off, std::uint64_t* culled = nullptr) {
  ZELVisRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Resize(Width, Height), S_OK);
  rasterizer.SetViewpoint(viewpoint);
  rasterizer.SetAntialias(antialias);
  rasterizer.DrawScene(&scene, ZELVisBackground::Plain, 1.0F, ZELVisHighlight::Shown);
  Drawn drawn;
  drawn.Pixels.resize(std::size_t{Width} * Height);
  for (unsigned int y = 0; y < Height; ++y) {
    for (unsigned int x = 0; x < Width; ++x) {
      rasterizer.GetPixel(x, y, drawn.Pixels[std::size_t{y} * Width + x].data());
    }
  }
  if (culled != nullptr) {
    *culled = rasterizer.GetCulledTriangleCount();
  }
  return drawn;
}

// The ground plane z = 0 seen from (0, 0, 1) looking along +y, nearly
// level: where the ray through a pixel centre meets it, in doubles.
struct GrazingView {
  static constexpr double EyeHeight = 1.0;
  static constexpr double Dip = 0.08; // of the sight below the horizon, per unit along it
  // Whether the ray hits the ground, and where.
  static bool Ground(unsigned int px, unsigned int py, double& x, double& y) {
    const double tanHalfY = std::tan(static_cast<double>(ViewAngle) * 3.141592653589793 / 360.0);
    const double tanHalfX = tanHalfY * Width / Height;
    const double ndcX = 2.0 * (px + 0.5) / Width - 1.0;
    const double ndcY = 1.0 - 2.0 * (py + 0.5) / Height;
    // Camera axes: forward (0, 1, -Dip) normalised, right (1, 0, 0), up = right x forward.
    const double length = std::sqrt(1.0 + Dip * Dip);
    const double forward[3] = {0.0, 1.0 / length, -Dip / length};
    const double up[3] = {0.0, Dip / length, 1.0 / length};
    const double ray[3] = {ndcX * tanHalfX, forward[1] + ndcY * tanHalfY * up[1],
                           forward[2] + ndcY * tanHalfY * up[2]};
    if (!(ray[2] < 0.0)) {
      return false;
    }
    const double t = -EyeHeight / ray[2];
    x = ray[0] * t;
    y = ray[1] * t;
    return true;
  }
  static ZELRefPtr<ZEL3DViewpoint> Viewpoint() {
    return MakeViewpoint({0.0, 0.0, EyeHeight}, ZELMathDirection(0.0, 1.0, -Dip),
                         ZELMathDirection(0.0, 0.0, 1.0), ViewAngle);
  }
};

TEST(ZELVisRasterizerShading, GrazingCheckerMatchesThePerPixelReference) {
  ZELLiveObjectGuard guard;
  // A 2 x 2 checker, one texel a scene unit, repeated over the ground.
  const auto checker = ZELVisTestChecker(2, 1);
  ASSERT_TRUE(checker);
  ZELVisSampler nearest;
  nearest.MagFilter = nearest.MinFilter = ZELVisSampler::Filter::Nearest;
  nearest.MipMode = ZELVisSampler::MipFilter::None;
  constexpr double half = 24.0;
  constexpr double far = 60.0;
  auto scene = UnlitScene({0, 0, 255});
  ASSERT_TRUE(scene);
  ASSERT_EQ(
      scene->AddMesh(TexturedQuad(
          {ZELMathPoint{-half, 0.5, 0.0}, {half, 0.5, 0.0}, {half, far, 0.0}, {-half, far, 0.0}},
          {ZELMathPoint2Df{static_cast<float>(-half / 2.0), 0.25F},
           {static_cast<float>(half / 2.0), 0.25F},
           {static_cast<float>(half / 2.0), static_cast<float>(far / 2.0)},
           {static_cast<float>(-half / 2.0), static_cast<float>(far / 2.0)}},
          checker.Get(), nearest)),
      S_OK);
  const Drawn drawn = Draw(*scene, *GrazingView::Viewpoint());
  unsigned int compared = 0;
  for (unsigned int py = 0; py < Height; ++py) {
    for (unsigned int px = 0; px < Width; ++px) {
      double x = 0.0;
      double y = 0.0;
      // Left out: the sky, the quad's far edge, and centres within 1/20 of a
      // texel of a checker line, where rounding may choose either side.
      if (!GrazingView::Ground(px, py, x, y) || y > far - 1.0 || std::abs(x) > half - 1.0) {
        continue;
      }
      const double near = std::min(std::abs(x - std::round(x)), std::abs(y - std::round(y)));
      if (near < 0.05) {
        continue;
      }
      const bool white =
          ((static_cast<long>(std::floor(x)) + static_cast<long>(std::floor(y))) & 1) != 0;
      const int expected = white ? 255 : 0;
      ++compared;
      ASSERT_LE(std::abs(drawn.At(px, py)[0] - expected), 2) << "pixel " << px << ", " << py;
    }
  }
  EXPECT_GT(compared, Width * Height / 3);
}

TEST(ZELVisRasterizerShading, FarMinifiedCheckerAveragesToItsMeanGrey) {
  ZELLiveObjectGuard guard;
  // 256 x 256 texels of one-texel squares over a quad facing the eye that
  // covers some 55 pixels a side: each pixel's footprint holds several.
  const auto checker = ZELVisTestChecker(256, 1);
  ASSERT_TRUE(checker);
  auto scene = UnlitScene({0, 0, 255});
  ASSERT_TRUE(scene);
  ASSERT_EQ(
      scene->AddMesh(TexturedQuad(
          {ZELMathPoint{-3.5, 20.0, -3.5}, {3.5, 20.0, -3.5}, {3.5, 20.0, 3.5}, {-3.5, 20.0, 3.5}},
          {ZELMathPoint2Df{0.0F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, 0.0F}}, checker.Get(),
          ZELVisSampler{})),
      S_OK);
  const auto eye = MakeViewpoint({0.0, 0.0, 0.0}, ZELMathDirection(0.0, 1.0, 0.0),
                                 ZELMathDirection(0.0, 0.0, 1.0), ViewAngle);
  const Drawn drawn = Draw(*scene, *eye);
  // The mean of black and white in linear light, in sRGB.
  const int grey = ZELVisSRGB::Get().ToByte(0.5F);
  unsigned int inside = 0;
  for (unsigned int y = Height / 2 - 12; y < Height / 2 + 12; ++y) {
    for (unsigned int x = Width / 2 - 12; x < Width / 2 + 12; ++x) {
      ASSERT_LE(std::abs(drawn.At(x, y)[0] - grey), 2) << "pixel " << x << ", " << y;
      ++inside;
    }
  }
  EXPECT_EQ(inside, 24U * 24U);
}

// A square of one colour facing the eye from (0, -10, 0), at distance
// `depth` along +y.
ZELVisMesh Square(double depth, double side, const ZELVisColor& color) {
  return ZELVisMesh::MakeQuad({-side, depth, -side}, {side, depth, -side}, {side, depth, side},
                              {-side, depth, side}, color);
}

ZELRefPtr<ZEL3DViewpoint> FacingPlusY() {
  return MakeViewpoint({0.0, -10.0, 0.0}, ZELMathDirection(0.0, 1.0, 0.0),
                       ZELMathDirection(0.0, 0.0, 1.0), ViewAngle);
}

TEST(ZELVisRasterizerShading, BlendedMeshGoesOverTheOpaqueOnesWhateverTheOrder) {
  ZELLiveObjectGuard guard;
  auto scene = UnlitScene({0, 0, 0});
  ASSERT_TRUE(scene);
  // The blended square is given first and lies in front: drawn after the
  // opaque one behind it, it mixes with it.
  ZELVisMesh glass = Square(0.0, 2.0, {255, 0, 0});
  ZELVisMaterial material;
  material.SetBaseColorFactor({1.0F, 1.0F, 1.0F, 0.25F});
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Blend);
  glass.SetMaterial(material);
  ASSERT_EQ(scene->AddMesh(glass), S_OK);
  ASSERT_EQ(scene->AddMesh(Square(5.0, 3.0, {0, 0, 255})), S_OK);
  const Drawn drawn = Draw(*scene, *FacingPlusY());
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  const Rgba& mixed = drawn.At(Width / 2, Height / 2);
  EXPECT_NEAR(mixed[0], srgb.ToByte(0.25F), 1);
  EXPECT_NEAR(mixed[2], srgb.ToByte(0.75F), 1);
  EXPECT_EQ(mixed[1], 0);
}

TEST(ZELVisRasterizerShading, AlphaMaskLeavesOutTheTexelsBelowTheCutoff) {
  ZELLiveObjectGuard guard;
  // Left half of the texture transparent, right half opaque white.
  const auto halves = ZELVisTestTexture(2, 1, [](unsigned int x, unsigned int) {
    return ZELVisVertexColor{255, 255, 255, static_cast<std::uint8_t>(x == 0 ? 0 : 255)};
  });
  ASSERT_TRUE(halves);
  ZELVisSampler nearest;
  nearest.MagFilter = nearest.MinFilter = ZELVisSampler::Filter::Nearest;
  ZELVisMesh mesh = TexturedQuad(
      {ZELMathPoint{-2.0, 0.0, -2.0}, {2.0, 0.0, -2.0}, {2.0, 0.0, 2.0}, {-2.0, 0.0, 2.0}},
      {ZELMathPoint2Df{0.0F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, 0.0F}}, halves.Get(),
      nearest);
  ZELVisMaterial material = mesh.GetMaterial();
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Mask, 0.5F);
  mesh.SetMaterial(material);
  auto scene = UnlitScene({0, 0, 255});
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->AddMesh(mesh), S_OK);
  const Drawn drawn = Draw(*scene, *FacingPlusY());
  EXPECT_EQ(drawn.At(Width / 2 - 10, Height / 2), (Rgba{0, 0, 255, 255})) << "left out";
  EXPECT_EQ(drawn.At(Width / 2 + 10, Height / 2), (Rgba{255, 255, 255, 255})) << "opaque";
}

TEST(ZELVisRasterizerShading, VertexColoursMixInLinearLight) {
  ZELLiveObjectGuard guard;
  ZELVisMesh mesh = Square(0.0, 2.0, {255, 255, 255});
  // Red at the left corners, green at the right ones.
  const ZELVisVertexColor colors[] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
  ASSERT_EQ(mesh.SetVertexColors(colors), S_OK);
  auto scene = UnlitScene({0, 0, 0});
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->AddMesh(mesh), S_OK);
  const Drawn drawn = Draw(*scene, *FacingPlusY());
  // Halfway across: half of each in linear light.
  const Rgba& middle = drawn.At(Width / 2, Height / 2);
  const int half = ZELVisSRGB::Get().ToByte(0.5F);
  EXPECT_NEAR(middle[0], half, 3);
  EXPECT_NEAR(middle[1], half, 3);
}

TEST(ZELVisRasterizerShading, SmoothSphereShadesWithoutFacetSteps) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(scene);
  scene->SetBackgroundColor({0, 0, 0});
  scene->SetAmbient(0.0F);
  scene->SetLightDirection(ZELMathDirection(1.0, 0.0, 0.0)); // from the left
  ASSERT_EQ(
      scene->AddMesh(ZELVisMesh::MakeSmoothSphere({0.0, 0.0, 0.0}, 3.0, 12, 24, {255, 255, 255})),
      S_OK);
  const Drawn smooth = Draw(*scene, *FacingPlusY());
  scene->RemoveAllMeshes();
  ASSERT_EQ(scene->AddMesh(ZELVisMesh::MakeSphere({0.0, 0.0, 0.0}, 3.0, 12, 24, {255, 255, 255})),
            S_OK);
  const Drawn flat = Draw(*scene, *FacingPlusY());
  // Along the lit half of the middle row the light falls off from left to
  // right (short of the shadow's edge, where sRGB steepens every step); the
  // largest step between neighbours is a facet's edge when flat.
  const auto largestStep = [](const Drawn& drawn) {
    int largest = 0;
    for (unsigned int x = Width / 2 - 40; x < Width / 2 - 8; ++x) {
      largest =
          std::max(largest, std::abs(drawn.At(x + 1, Height / 2)[0] - drawn.At(x, Height / 2)[0]));
    }
    return largest;
  };
  EXPECT_LE(largestStep(smooth), 6);
  EXPECT_GT(largestStep(flat), 12);
}

// Each wrap mode, drawn: a quad facing the eye whose u runs from -1 to 2
// across it over a texture of two texels, black and sRGB grey 128 (which
// comes out as it went in, through linear light), read nearest.
struct WrapCase {
  const char* Name;
  ZELVisSampler::Wrap Wrap;
  bool Grey[6]; // at u = -0.75, -0.25, 0.25, 0.75, 1.25 and 1.75
};

class ZELVisRasterizerWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(ZELVisRasterizerWrap, TexelsRepeatAsTheModeSays) {
  ZELLiveObjectGuard guard;
  const auto texture = ZELVisTestTexture(2, 1, [](unsigned int x, unsigned int) {
    const auto value = static_cast<std::uint8_t>(x == 0 ? 0 : 128);
    return ZELVisVertexColor{value, value, value, 255};
  });
  ASSERT_TRUE(texture);
  ZELVisSampler sampler;
  sampler.WrapS = sampler.WrapT = GetParam().Wrap;
  sampler.MagFilter = sampler.MinFilter = ZELVisSampler::Filter::Nearest;
  sampler.MipMode = ZELVisSampler::MipFilter::None;
  auto scene = UnlitScene({0, 0, 255});
  ASSERT_TRUE(scene);
  ASSERT_EQ(
      scene->AddMesh(TexturedQuad(
          {ZELMathPoint{-3.0, 0.0, -1.0}, {3.0, 0.0, -1.0}, {3.0, 0.0, 1.0}, {-3.0, 0.0, 1.0}},
          {ZELMathPoint2Df{-1.0F, 0.5F}, {2.0F, 0.5F}, {2.0F, 0.5F}, {-1.0F, 0.5F}}, texture.Get(),
          sampler)),
      S_OK);
  const Drawn drawn = Draw(*scene, *FacingPlusY());
  // The quad faces the eye at distance 10: u is affine across the screen.
  const double halfView =
      10.0 * std::tan(static_cast<double>(ViewAngle) * 3.141592653589793 / 360.0) * Width / Height;
  const double us[6] = {-0.75, -0.25, 0.25, 0.75, 1.25, 1.75};
  for (int i = 0; i < 6; ++i) {
    const double x = -3.0 + (us[i] + 1.0) * 2.0;
    const auto px = static_cast<unsigned int>((x / halfView + 1.0) * 0.5 * Width);
    const Rgba& pixel = drawn.At(px, Height / 2);
    EXPECT_EQ(pixel[0], GetParam().Grey[i] ? 128 : 0) << "u " << us[i];
    EXPECT_EQ(pixel[2], pixel[0]) << "u " << us[i];
  }
}

const WrapCase WrapCases[] = {
    {"Repeat", ZELVisSampler::Wrap::Repeat, {false, true, false, true, false, true}},
    {"ClampToEdge", ZELVisSampler::Wrap::ClampToEdge, {false, false, false, true, true, true}},
    {"MirroredRepeat",
     ZELVisSampler::Wrap::MirroredRepeat,
     {true, false, false, true, true, false}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisRasterizerWrap, testing::ValuesIn(WrapCases),
                         [](const testing::TestParamInfo<WrapCase>& param) {
                           return std::string(param.param.Name);
                         });

// A sphere as a plain list of points and triangles, as a file reader gives
// it: no maker says it is convex, the scene finds it closed.
ZELVisMesh PlainCopy(const ZELVisMesh& made) {
  ZELVisMesh mesh(made.GetColor());
  for (const ZELMathPoint& point : made.GetVertices()) {
    EXPECT_EQ(mesh.AddVertex(point), S_OK);
  }
  for (const ZELVisTriangle& triangle : made.GetTriangles()) {
    EXPECT_EQ(mesh.AddTriangle(triangle[0], triangle[1], triangle[2]), S_OK);
  }
  return mesh;
}

TEST(ZELVisRasterizerShading, ClosedMeshFromPlainPointsIsCulledAndLooksTheSame) {
  ZELLiveObjectGuard guard;
  const ZELVisMesh sphere =
      PlainCopy(ZELVisMesh::MakeSphere({0.0, 0.0, 0.0}, 2.0, 16, 32, {52, 92, 212}));
  auto closed = UnlitScene({0, 0, 0});
  auto open = UnlitScene({0, 0, 0});
  ASSERT_TRUE(closed && open);
  closed->SetAmbient(0.3F);
  open->SetAmbient(0.3F);
  ASSERT_EQ(closed->AddMesh(sphere), S_OK);
  ASSERT_TRUE(closed->GetMesh(0)->IsClosed() && !closed->GetMesh(0)->IsConvexSolid());
  // The same triangles with one more far away, facing nothing: open, so drawn whole.
  ZELVisMesh opened = sphere;
  const auto first = static_cast<unsigned int>(opened.GetVertexCount());
  ASSERT_EQ(opened.AddVertex({100.0, 100.0, 100.0}), S_OK);
  ASSERT_EQ(opened.AddVertex({100.0, 100.1, 100.0}), S_OK);
  ASSERT_EQ(opened.AddVertex({100.0, 100.0, 100.1}), S_OK);
  ASSERT_EQ(opened.AddTriangle(first, first + 1, first + 2), S_OK);
  ASSERT_EQ(open->AddMesh(opened), S_OK);
  ASSERT_FALSE(open->GetMesh(0)->IsClosed());
  const ZELMathPoint eyes[] = {{0.0, -10.0, 0.0}, {6.0, 3.0, 4.0}, {-2.5, -2.5, 1.0}};
  for (const ZELMathPoint& eye : eyes) {
    const auto viewpoint =
        MakeViewpoint(eye, ZELMathDirection(-eye.GetX(), -eye.GetY(), -eye.GetZ()),
                      ZELMathDirection(0.0, 0.0, 1.0), ViewAngle);
    for (const ZELVisAntialias antialias : {ZELVisAntialias::Off, ZELVisAntialias::Multisample}) {
      std::uint64_t culled = 0;
      std::uint64_t whole = 0;
      const Drawn culledPicture = Draw(*closed, *viewpoint, antialias, &culled);
      const Drawn wholePicture = Draw(*open, *viewpoint, antialias, &whole);
      EXPECT_GT(culled, sphere.GetTriangleCount() / 3) << "back faces left out";
      EXPECT_EQ(whole, 0U);
      EXPECT_EQ(culledPicture.Pixels, wholePicture.Pixels)
          << "eye " << eye.GetX() << ", " << eye.GetY() << ", " << eye.GetZ();
    }
  }
}

} // namespace
