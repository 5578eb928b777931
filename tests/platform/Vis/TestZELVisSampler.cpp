// Texture sampling: each wrap mode with each filter at texel centres,
// between them and across the edges; magnification and minification
// filters; the level of detail from the screen derivatives; nearest and
// linear mip selection; and a far checker that averages to its mean grey.

#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisSampler.h"
#include "Vis/ZELVisTexture.h"

#include "ZELVisTestTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Wrap = ZELVisSampler::Wrap;
using Filter = ZELVisSampler::Filter;
using MipFilter = ZELVisSampler::MipFilter;

// Four texels in a row whose red runs 0, 85, 170, 255 (sRGB).
ZELRefPtr<ZELVisTexture> Ramp() {
  // The largest index is 3 and 85 * 3 is exactly 255, so the cast loses nothing.
  return ZELVisTestTexture(4, 1, [](unsigned int x, unsigned int) {
    return ZELVisVertexColor{static_cast<std::uint8_t>(85 * x), 0, 0, 255};
  });
}

// Goes through the same decode table the texture is filled by, so expected values are in linear
// light, as Sample returns them. Holds for indices 0 to 3; an index of 4 would give 340 and wrap
// in the byte.
float RampTexel(int index) {
  return ZELVisSRGB::Get().ToLinear(static_cast<std::uint8_t>(85 * index));
}

// Name becomes the end of the test's name, so each row needs its own, of letters and digits. On
// this four-texel ramp the centre of texel i lies at U = (i + 0.5) / 4.
struct WrapRow {
  const char* Name;
  Wrap Mode;
  Filter Filtering;
  float U;
  float Expected; // linear red
};

class ZELVisSamplerWrap : public testing::TestWithParam<WrapRow> {};

// A level of detail of 0 counts as magnified, so only MagFilter needs setting. V = 0.5 is the
// centre of the one row, and clamping T makes a linear read blend that row with itself, leaving U
// alone to decide the result.
TEST_P(ZELVisSamplerWrap, ReadsTheTexelsTheModeAndFilterChoose) {
  const WrapRow& row = GetParam();
  auto texture = Ramp();
  ASSERT_TRUE(texture);
  ZELVisSampler sampler;
  sampler.WrapS = row.Mode;
  sampler.WrapT = Wrap::ClampToEdge;
  sampler.MagFilter = row.Filtering;
  const ZELVisLinearColor color = texture->Sample(sampler, row.U, 0.5F, 0.0F);
  // The margin leaves room for one step of a 16-bit texel, 1/65535 or about 1.5e-5.
  EXPECT_NEAR(color.Red, row.Expected, 2e-5F);
  EXPECT_EQ(color.Green, 0.0F);
  EXPECT_EQ(color.Alpha, 1.0F);
}

// Averaged after decoding, because filtering works in linear light; averaging the bytes first
// would give a darker value.
const float half01 = 0.5F * (RampTexel(0) + RampTexel(1));
// Texels 3 and 0 are neighbours only where a repeat wraps round, so this value, 0.5, marks a blend
// across the seam.
const float half30 = 0.5F * (RampTexel(3) + RampTexel(0));

INSTANTIATE_TEST_SUITE_P(
    Modes, ZELVisSamplerWrap,
    testing::Values(
        WrapRow{"RepeatNearestInside", Wrap::Repeat, Filter::Nearest, 0.3F, RampTexel(1)},
        WrapRow{"RepeatNearestNextTile", Wrap::Repeat, Filter::Nearest, 1.1F, RampTexel(0)},
        WrapRow{"RepeatNearestBelowZero", Wrap::Repeat, Filter::Nearest, -0.1F, RampTexel(3)},
        WrapRow{"RepeatNearestFarAway", Wrap::Repeat, Filter::Nearest, -41.6F, RampTexel(1)},
        WrapRow{"ClampNearestBelow", Wrap::ClampToEdge, Filter::Nearest, -0.5F, RampTexel(0)},
        WrapRow{"ClampNearestAbove", Wrap::ClampToEdge, Filter::Nearest, 1.7F, RampTexel(3)},
        WrapRow{"MirrorNearestSecondTileRunsBack", Wrap::MirroredRepeat, Filter::Nearest, 1.1F,
                RampTexel(3)},
        WrapRow{"MirrorNearestSecondTileMiddle", Wrap::MirroredRepeat, Filter::Nearest, 1.6F,
                RampTexel(1)},
        WrapRow{"MirrorNearestThirdTileRunsOn", Wrap::MirroredRepeat, Filter::Nearest, 2.1F,
                RampTexel(0)},
        WrapRow{"MirrorNearestBelowZeroMirrors", Wrap::MirroredRepeat, Filter::Nearest, -0.1F,
                RampTexel(0)},
        WrapRow{"LinearAtACentre", Wrap::Repeat, Filter::Linear, 0.375F, RampTexel(1)},
        WrapRow{"LinearBetweenCentres", Wrap::ClampToEdge, Filter::Linear, 0.25F, half01},
        WrapRow{"LinearQuarterWay", Wrap::Repeat, Filter::Linear, 0.1875F,
                0.75F * RampTexel(0) + 0.25F * RampTexel(1)},
        WrapRow{"RepeatLinearBlendsAcrossTheEdge", Wrap::Repeat, Filter::Linear, 0.0F, half30},
        WrapRow{"RepeatLinearAtOneIsAtZero", Wrap::Repeat, Filter::Linear, 1.0F, half30},
        WrapRow{"ClampLinearStopsAtTheEdge", Wrap::ClampToEdge, Filter::Linear, 0.0F, RampTexel(0)},
        WrapRow{"ClampLinearFarBeyond", Wrap::ClampToEdge, Filter::Linear, 9.0F, RampTexel(3)},
        WrapRow{"MirrorLinearAtZeroMeetsItself", Wrap::MirroredRepeat, Filter::Linear, 0.0F,
                RampTexel(0)},
        WrapRow{"MirrorLinearAtOneMeetsItself", Wrap::MirroredRepeat, Filter::Linear, 1.0F,
                RampTexel(3)},
        WrapRow{"MirrorLinearAtTwoMeetsItself", Wrap::MirroredRepeat, Filter::Linear, 2.0F,
                RampTexel(0)},
        WrapRow{"MirrorLinearSecondTile", Wrap::MirroredRepeat, Filter::Linear, 1.75F, half01}),
    [](const testing::TestParamInfo<WrapRow>& row) { return std::string(row.param.Name); });

TEST(ZELVisSampler, EachAxisWrapsByItsOwnMode) {
  // Four texels in a column whose green runs 0, 85, 170, 255.
  auto texture = ZELVisTestTexture(1, 4, [](unsigned int, unsigned int y) {
    return ZELVisVertexColor{0, static_cast<std::uint8_t>(85 * y), 0, 255};
  });
  ASSERT_TRUE(texture);
  ZELVisSampler sampler;
  sampler.MagFilter = Filter::Nearest;
  sampler.WrapS = Wrap::ClampToEdge;
  sampler.WrapT = Wrap::Repeat;
  // U = 5 clamps to the only column. V = 1.1 repeats to 0.1, texel 0, whereas clamping it below
  // gives texel 3. RampTexel serves for green too, since the channels share one curve.
  EXPECT_NEAR(texture->Sample(sampler, 5.0F, 1.1F, 0.0F).Green, RampTexel(0), 2e-5F);
  sampler.WrapT = Wrap::ClampToEdge;
  EXPECT_NEAR(texture->Sample(sampler, 5.0F, 1.1F, 0.0F).Green, RampTexel(3), 2e-5F);
  sampler.WrapT = Wrap::MirroredRepeat;
  // Not 1.1 again: mirrored, that is 0.9 and texel 3, the same answer as clamping. 1.4 mirrors to
  // 0.6, which is texel 2 and tells the modes apart.
  EXPECT_NEAR(texture->Sample(sampler, 5.0F, 1.4F, 0.0F).Green, RampTexel(2), 2e-5F);
}

TEST(ZELVisSampler, BilinearWeighsFourTexelsInTwoDimensions) {
  // Red along x, green along y: a bilinear read of both is each axis's blend.
  auto texture = ZELVisTestTexture(2, 2, [](unsigned int x, unsigned int y) {
    return ZELVisVertexColor{static_cast<std::uint8_t>(255 * x), static_cast<std::uint8_t>(255 * y),
                             0, 255};
  });
  ASSERT_TRUE(texture);
  ZELVisSampler sampler;
  sampler.WrapS = sampler.WrapT = Wrap::ClampToEdge;
  // Along x, 0.375 * 2 - 0.5 = 0.25, and along y, 0.625 * 2 - 0.5 = 0.75. Bytes 0 and 255 decode
  // to exactly 0 and 1, so the colours read are the weights themselves.
  const ZELVisLinearColor color = texture->Sample(sampler, 0.375F, 0.625F, -1.0F);
  EXPECT_NEAR(color.Red, 0.25F, 1e-5F);
  EXPECT_NEAR(color.Green, 0.75F, 1e-5F);
}

TEST(ZELVisSampler, MagnificationAndMinificationUseTheirOwnFilters) {
  auto texture = Ramp();
  ASSERT_TRUE(texture);
  ZELVisSampler sampler;
  sampler.WrapS = sampler.WrapT = Wrap::ClampToEdge;
  sampler.MagFilter = Filter::Nearest;
  sampler.MinFilter = Filter::Linear;
  // Holds every read on level 0, so that the checks differ by filter and not by level.
  sampler.MipMode = MipFilter::None;
  // U = 0.25 is the border of texels 0 and 1: nearest takes texel 1, linear half of each, so the
  // result shows which filter ran.
  EXPECT_NEAR(texture->Sample(sampler, 0.25F, 0.5F, -2.0F).Red, RampTexel(1), 2e-5F);
  EXPECT_NEAR(texture->Sample(sampler, 0.25F, 0.5F, 0.0F).Red, RampTexel(1), 2e-5F);
  // Minified, level 0 still (no mip filter), but blended.
  EXPECT_NEAR(texture->Sample(sampler, 0.25F, 0.5F, 3.0F).Red, half01, 2e-5F);
  // NaN counts as magnified, and odd coordinates still read a texel.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NEAR(texture->Sample(sampler, 0.25F, 0.5F, nan).Red, RampTexel(1), 2e-5F);
  // Converting such a float straight to an integer index is undefined in C++. Which texel is read
  // is left open, but the range check also fails for a NaN result.
  for (const float u : {nan, std::numeric_limits<float>::infinity(), -1e30F}) {
    for (const Wrap mode : {Wrap::Repeat, Wrap::ClampToEdge, Wrap::MirroredRepeat}) {
      sampler.WrapS = mode;
      const float red = texture->Sample(sampler, u, 0.5F, 0.0F).Red;
      EXPECT_TRUE(red >= 0.0F && red <= 1.0F) << u;
    }
  }
}

TEST(ZELVisSampler, LevelOfDetailIsTheLog2OfTheLargerFootprintSide) {
  auto texture = ZELVisTestChecker(64, 1);
  ASSERT_TRUE(texture);
  struct Row {
    const char* Name;
    // The first two values are the change of u and v for one pixel along x, the last two for one
    // pixel along y.
    ZELVisTexture::Derivatives Derivatives;
    float Expected;
  };
  const float texel = 1.0F / 64.0F;
  // Each side is the length of its pair in texels: the diagonal row has 3 and 4 along x, so 5,
  // against 1 along y.
  const Row rows[] = {
      {"OneTexelAPixel", {texel, 0, 0, texel}, 0.0F},
      {"FourTexelsAlongX", {4 * texel, 0, 0, texel}, 2.0F},
      {"SixteenAlongYOnly", {texel, 0, 0, 16 * texel}, 4.0F},
      {"Diagonal", {3 * texel, 4 * texel, 0, texel}, std::log2(5.0F)},
      {"HalfATexel", {0.5F * texel, 0, 0, 0.5F * texel}, -1.0F},
      {"Rotated", {0, -8 * texel, 8 * texel, 0}, 3.0F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The margin is the one FastLog2 is held to in the next test.
    EXPECT_NEAR(texture->LevelOfDetail(row.Derivatives), row.Expected, 0.003F);
  }
  EXPECT_LT(texture->LevelOfDetail({}), -40.0F); // no change at all: magnified
}

TEST(ZELVisSampler, FastLog2IsWithinThreeThousandthsEverywhere) {
  float worst = 0.0F;
  // Growing by a factor spreads the samples evenly over the logarithm, about 990 to each doubling,
  // for small and large values alike.
  for (float x = 1e-6F; x < 1e6F; x *= 1.0007F) {
    worst = std::fmax(worst, std::fabs(ZELVisTexture::FastLog2(x) - std::log2(x)));
  }
  EXPECT_LT(worst, 0.003F);
}

TEST(ZELVisSampler, MipFiltersChooseTheNearestLevelOrBlendTwo) {
  // 2 x 2-texel squares: level 0 the squares, level 1 a one-texel checker,
  // level 2 uniform grey (half the light).
  auto texture = ZELVisTestChecker(4, 2);
  ASSERT_TRUE(texture);
  ASSERT_EQ(texture->GetLevelCount(), 3U);
  ZELVisSampler sampler;
  // Nearest keeps each level to one texel. In level 1, two texels wide, a linear read at 0.2 lies
  // at -0.1 from the first centre and would take in white neighbours.
  sampler.MinFilter = Filter::Nearest;
  struct Row {
    const char* Name;
    MipFilter Mode;
    float Lod;
    float Expected;
  };
  // At the point read, levels 0 and 1 are 0 and level 2 is 0.5. A linear level of 1.25 thus gives
  // a quarter of 0.5, or 0.125. Level 2 is the last, so larger values stay there.
  const Row rows[] = {
      {"NearestBelowHalfWayStays", MipFilter::Nearest, 1.4F, 0.0F},
      {"NearestPastHalfWayGoesOn", MipFilter::Nearest, 1.6F, 0.5F},
      {"NearestBeyondTheLastIsTheLast", MipFilter::Nearest, 9.0F, 0.5F},
      {"LinearHalfWayBlends", MipFilter::Linear, 1.5F, 0.25F},
      {"LinearQuarterWay", MipFilter::Linear, 1.25F, 0.125F},
      {"LinearBeyondTheLastIsTheLast", MipFilter::Linear, 7.5F, 0.5F},
      {"NoneReadsLevelZero", MipFilter::None, 1.5F, 0.0F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    sampler.MipMode = row.Mode;
    // The top left texel of level 1 (black) and of level 0 (black too).
    EXPECT_NEAR(texture->Sample(sampler, 0.2F, 0.2F, row.Lod).Red, row.Expected, 1e-4F);
  }
}

TEST(ZELVisSampler, AFarCheckerAveragesToItsMeanGreyWithoutMoire) {
  // 256 x 256 texels of 4-texel squares seen so that each pixel spans 24
  // texels (a plane far away): trilinear reads the levels where the squares
  // have merged, every pixel within 2 of the mean grey, sRGB 188.
  auto texture = ZELVisTestChecker(256, 4);
  ASSERT_TRUE(texture);
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  // log2(24) is about 4.58, so trilinear blends levels 4 and 5. The squares have already merged at
  // level 3, where one texel covers 8 x 8 of level 0, or two squares each way.
  const float step = 24.0F / 256.0F;
  const ZELVisTexture::Derivatives derivatives{step, 0.0F, 0.0F, step};
  ZELVisSampler trilinear;
  ZELVisSampler unfiltered;
  unfiltered.MipMode = MipFilter::None;
  int worstTrilinear = 0;
  int worstUnfiltered = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // 24 texels are three whole periods of the checker, so unfiltered reads land at the same
      // place in the pattern each time: near texel 3.3 across and 5.4 down, inside a white square.
      // That gives 255, which is 67 from the mean.
      const float u = 0.013F + static_cast<float>(x) * step;
      const float v = 0.021F + static_cast<float>(y) * step;
      const int filtered = srgb.ToByte(texture->Sample(trilinear, u, v, derivatives).Red);
      const int aliased = srgb.ToByte(texture->Sample(unfiltered, u, v, derivatives).Red);
      worstTrilinear = std::max(worstTrilinear, std::abs(filtered - 188));
      worstUnfiltered = std::max(worstUnfiltered, std::abs(aliased - 188));
    }
  }
  EXPECT_LE(worstTrilinear, 2);
  EXPECT_GT(worstUnfiltered, 60); // without mips the squares alias
}

} // namespace

namespace {

// Random points, odd levels of detail and coordinates among them, for
// SampleRow against Sample.
struct ZELVisRowPoints {
  // Three arrays of equal length, one entry a point, kept apart because SampleRow takes a pointer
  // to each.
  std::vector<float> U;
  std::vector<float> V;
  std::vector<float> Lod;
};

// Needs a count of at least 21, since the odd values below are written up to index 20. The fixed
// seed repeats the same points on each run, and the ranges cover several tiles, magnification and
// levels past the last.
ZELVisRowPoints RandomPoints(std::size_t count) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-5.0F, 5.0F);
  std::uniform_real_distribution<float> detail(-2.0F, 9.0F);
  ZELVisRowPoints points;
  for (std::size_t i = 0; i < count; ++i) {
    points.U.push_back(coordinate(random));
    points.V.push_back(coordinate(random));
    points.Lod.push_back(detail(random));
  }
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -1e30F,
                       0.0F,
                       1.0F,
                       5.0F,
                       4.5F};
  // Each odd value goes to three different points, one for each array, so a point has a single odd
  // input. The last, i = 6, fills Lod[18], U[19] and V[20].
  for (std::size_t i = 0; i < std::size(odd); ++i) {
    points.Lod[3 * i] = odd[i];
    points.U[3 * i + 1] = odd[i];
    // Negated, so that V also meets minus infinity and a huge positive value.
    points.V[3 * i + 2] = -odd[i];
  }
  return points;
}

TEST(ZELVisSamplerRow, ARowGivesTheSameBitsAsEachSampleAlone) {
  const auto shade = [](unsigned int x, unsigned int y) {
    // The casts keep the low eight bits, which scatters the colours so that a wrong texel or a
    // swapped channel is likely to show. Alpha varies as well, for the same reason.
    return ZELVisVertexColor{static_cast<std::uint8_t>(x * 37U + y * 11U),
                             static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(y * 53U),
                             static_cast<std::uint8_t>(255U - x)};
  };
  // The sizes take in a single column and sides that are not powers of two, 12 and 7, whose levels
  // do not all halve evenly.
  const ZELRefPtr<ZELVisTexture> textures[] = {ZELVisTestTexture(64, 32, shade),
                                               ZELVisTestTexture(1, 16, shade),
                                               ZELVisTestTexture(12, 7, shade)};
  ZELVisSampler clamped;
  clamped.WrapS = Wrap::ClampToEdge;
  ZELVisSampler nearest;
  nearest.MinFilter = Filter::Nearest;
  ZELVisSampler samplers[] = {ZELVisSampler{}, ZELVisSampler{}, ZELVisSampler{}, clamped, nearest};
  samplers[1].MipMode = MipFilter::Nearest;
  samplers[2].MipMode = MipFilter::None;
  // 25 eights and 3 left over, and above the 21 points RandomPoints needs.
  const std::size_t count = 203; // eights and a rest
  const ZELVisRowPoints points = RandomPoints(count);
  for (const auto& texture : textures) {
    ASSERT_TRUE(texture);
    for (const ZELVisSampler& sampler : samplers) {
      // Sized beforehand, as SampleRow is handed bare pointers and a count.
      std::vector<float> red(count), green(count), blue(count), alpha(count);
      texture->SampleRow(sampler, points.U.data(), points.V.data(), points.Lod.data(), count,
                         {red.data(), green.data(), blue.data(), alpha.data()});
      for (std::size_t i = 0; i < count; ++i) {
        const ZELVisLinearColor alone =
            texture->Sample(sampler, points.U[i], points.V[i], points.Lod[i]);
        // Compared exactly, with no margin: the row must agree with Sample to the last digit. A
        // NaN from either would fail too, since NaN equals nothing.
        ASSERT_EQ(red[i], alone.Red) << texture->GetWidth() << " wide, point " << i;
        ASSERT_EQ(green[i], alone.Green) << i;
        ASSERT_EQ(blue[i], alone.Blue) << i;
        ASSERT_EQ(alpha[i], alone.Alpha) << i;
      }
    }
  }
}

} // namespace
