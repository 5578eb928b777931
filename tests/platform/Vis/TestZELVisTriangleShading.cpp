// ZELVisTriangleShading: a span of pixels shaded together gives each the
// bits that Shade gives it alone, for every kind of material.

#include "Vis/ZELVisTriangleShading.h"

#include "ZELVisTestTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One kind of material to shade. The texture's sides are read only when Textured is set, and stay
// 0 otherwise.
struct SpanCase {
  const char* Name;
  bool Textured;
  unsigned int TextureWidth;
  unsigned int TextureHeight;
  ZELVisSampler Sampler;
  bool HasNormals;
  ZELVisMaterial::AlphaMode Alpha;
};

// Despite the name, only S is clamped and T is mirrored. With a different rule on each axis, code
// that exchanged the two would give other texels.
ZELVisSampler NearestClamped() {
  ZELVisSampler sampler;
  sampler.WrapS = ZELVisSampler::Wrap::ClampToEdge;
  sampler.WrapT = ZELVisSampler::Wrap::MirroredRepeat;
  sampler.MinFilter = ZELVisSampler::Filter::Nearest;
  sampler.MipMode = ZELVisSampler::MipFilter::Nearest;
  return sampler;
}

const SpanCase SpanCases[] = {
    {"TrilinearRepeatOnPowersOfTwo", true, 64, 32, ZELVisSampler{}, false,
     ZELVisMaterial::AlphaMode::Opaque},
    {"NearestClampedOnOddSides", true, 37, 23, NearestClamped(), false,
     ZELVisMaterial::AlphaMode::Opaque},
    {"SmoothNormalsWithoutTexture", false, 0, 0, ZELVisSampler{}, true,
     ZELVisMaterial::AlphaMode::Opaque},
    {"AlphaMaskOnTexturedSmooth", true, 16, 16, ZELVisSampler{}, true,
     ZELVisMaterial::AlphaMode::Mask},
    {"BlendKeepsItsAlpha", true, 16, 16, ZELVisSampler{}, false, ZELVisMaterial::AlphaMode::Blend},
};

class ZELVisTriangleShadingSpan : public testing::TestWithParam<SpanCase> {};

// A perspective triangle over a 100 x 70 picture, its corners coloured and
// their normals apart, the texture's alpha falling across it.
ZELVisTriangleShading MakeShading(const SpanCase& row, const ZELVisScreenTriangle& triangle,
                                  const ZELVisTexture* texture) {
  ZELVisTriangleShading::Corners corners;
  corners.Colors[0] = {1.0F, 0.5F, 0.25F, 1.0F};
  corners.Colors[1] = {0.2F, 0.9F, 0.4F, 0.8F};
  corners.Colors[2] = {0.6F, 0.3F, 1.0F, 0.6F};
  // The normals have length 1, as 0.6 and 0.8 squared add up to 1, and so has the direction to the
  // light below.
  const float normals[3][3] = {{0.0F, 0.0F, 1.0F}, {0.6F, 0.0F, 0.8F}, {0.0F, -0.8F, 0.6F}};
  std::memcpy(corners.Normals, normals, sizeof normals);
  corners.HasNormals = row.HasNormals;
  // The coordinates run well outside 0 to 1 on both axes, so the sampler's wrap rules come into
  // play.
  const float u[3] = {-0.3F, 2.7F, 0.4F};
  const float v[3] = {0.1F, -0.6F, 3.2F};
  std::copy(u, u + 3, corners.U);
  std::copy(v, v + 3, corners.V);
  corners.Texture = texture;
  corners.Sampler = row.Sampler;
  corners.Alpha = row.Alpha;
  corners.ToLight[0] = 0.36F;
  corners.ToLight[1] = 0.48F;
  corners.ToLight[2] = 0.8F;
  corners.Ambient = 0.2F;
  corners.Diffuse = 0.8F;
  corners.FaceIntensity = 0.7F;
  ZELVisTriangleShading shading;
  shading.SetCorners(corners);
  // Each corner takes its own attributes whole, as the triangle is not cut from a larger one.
  const double weights[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // These positions repeat the corners that the test below sets up, and must change along with
  // them.
  const double inverseDepths[3] = {triangle.Depth.At(3.3, 2.1), triangle.Depth.At(96.7, 10.4),
                                   triangle.Depth.At(20.2, 66.9)};
  shading.SetPlanes(triangle, weights, inverseDepths);
  return shading;
}

TEST_P(ZELVisTriangleShadingSpan, GivesEachPixelTheBitsOfShade) {
  const SpanCase& row = GetParam();
  ZELVisScreenTriangle triangle;
  const ZELVisScreenTriangle::Corner corners[3] = {
      {3.3, 2.1, 0.5}, {96.7, 10.4, 0.125}, {20.2, 66.9, 1.0 / 3.0}};
  ASSERT_TRUE(triangle.SetUp(corners, 100, 70, 0));
  ZELRefPtr<ZELVisTexture> texture;
  if (row.Textured) {
    // The casts keep the low eight bits, so large sides wrap round. On the 16 texel textures alpha
    // falls without wrapping, from 255 to 255 - 15 x 15 = 30, which gives the mask texels on both
    // sides.
    texture = ZELVisTestTexture(row.TextureWidth, row.TextureHeight, [](unsigned x, unsigned y) {
      return ZELVisVertexColor{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                               static_cast<std::uint8_t>((x ^ y) * 5),
                               static_cast<std::uint8_t>(255 - x * 15)};
    });
    ASSERT_TRUE(texture);
  }
  const ZELVisTriangleShading shading = MakeShading(row, triangle, texture.Get());
  int kept = 0;
  int left = 0;
  ZELVisTriangleShading::Span span;
  for (unsigned int y = triangle.FirstY; y <= triangle.LastY; ++y) {
    // Every pixel of the box, those outside too, in spans of every length.
    for (unsigned int x = triangle.FirstX; x <= triangle.LastX;) {
      // The count can exceed the pixels left in the row, so the loop below also stops at LastX.
      // That loop moves x on, which is why the outer one has no step of its own.
      const int count = std::min<int>(ZELVisTriangleShading::SpanLength,
                                      static_cast<int>(triangle.LastX - x + 1 + y % 5));
      int n = 0;
      for (; n < count && x <= triangle.LastX; ++n, ++x) {
        span.X[n] = x;
      }
      shading.ShadeSpan(triangle, y, n, span);
      for (int k = 0; k < n; ++k) {
        ZELVisLinearColor alone;
        const bool keeps = shading.Shade(triangle, span.X[k], y, alone);
        ASSERT_EQ(span.Kept[k], keeps) << span.X[k] << ", " << y;
        kept += keeps ? 1 : 0;
        left += keeps ? 0 : 1;
        // Colours are compared only for kept pixels; for a dropped one the two ways need only
        // agree that it is dropped.
        if (keeps) {
          const float spanned[4] = {span.Red[k], span.Green[k], span.Blue[k], span.Alpha[k]};
          const float single[4] = {alone.Red, alone.Green, alone.Blue, alone.Alpha};
          // Bits are compared, not values, as == would take 0.0 and -0.0 for equal. A change to
          // the arithmetic of Shade or ShadeSpan alone, even in its order, can fail here.
          ASSERT_EQ(std::memcmp(spanned, single, sizeof spanned), 0) << span.X[k] << ", " << y;
        }
      }
    }
  }
  // The box holds some 6,000 pixels; this makes sure that many colours were really compared.
  EXPECT_GT(kept, 1000);
  // Pixels are dropped in the mask case and in no other, not even for lying outside the triangle.
  EXPECT_EQ(left > 0, row.Alpha == ZELVisMaterial::AlphaMode::Mask);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisTriangleShadingSpan, testing::ValuesIn(SpanCases),
                         [](const testing::TestParamInfo<SpanCase>& param) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores.
                           return std::string(param.param.Name);
                         });

} // namespace
