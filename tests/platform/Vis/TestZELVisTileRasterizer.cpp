// The set-up and the tiles' fill, driven as the rasterizer drives them:
// triangles that share their edges (a fan of 1,000 triangles, a grid of
// quads, both reaching past the picture, at random sub-pixel positions or
// on pixel centres, where the fill rule decides) cover every pixel exactly
// once, by the fill rule and the integer edge functions; anti-aliased, they
// leave no sample uncovered.

#include "Vis/ZELVisBuffer.h"
#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileRasterizer.h"
#include "Vis/ZELVisTileSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr unsigned int Side = 150; // pixels: three tiles, the last one cut
using Corners = std::array<ZELVisScreenTriangle::Corner, 3>;

// A coordinate at random in low..high: anywhere, or on a pixel centre.
enum class Placement { SubPixel, PixelCentre };
double Place(std::mt19937& random, double low, double high, Placement placement) {
  const double v = std::uniform_real_distribution<double>(low, high)(random);
  return placement == Placement::SubPixel ? v : std::floor(v) + 0.5;
}

// A fan around a point inside the picture whose outer corners run round a
// rectangle beyond it, so that the fan covers the whole picture.
std::vector<Corners> Fan(std::mt19937& random, Placement placement) {
  const ZELVisScreenTriangle::Corner centre{Place(random, 10.0, Side - 10.0, placement),
                                            Place(random, 10.0, Side - 10.0, placement), 1.0};
  constexpr int count = 1000;
  constexpr double low = -3.5; // on pixel centres, as every corner may be
  constexpr double high = Side + 3.5;
  std::vector<ZELVisScreenTriangle::Corner> rim;
  for (int i = 0; i < count; ++i) {
    const double t = 4.0 * i / count; // round the four sides
    double along = low + (high - low) * (t - static_cast<int>(t));
    along = placement == Placement::SubPixel ? along : std::floor(along) + 0.5;
    const int side = static_cast<int>(t);
    const double x = side == 0 ? along : side == 1 ? high : side == 2 ? high + low - along : low;
    const double y = side == 0 ? low : side == 1 ? along : side == 2 ? high : high + low - along;
    rim.push_back({x, y, 1.0});
  }
  std::vector<Corners> triangles;
  for (int i = 0; i < count; ++i) {
    triangles.push_back(
        {centre, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % count)]});
  }
  return triangles;
}

// A grid of quads beyond the picture, its points moved at random by up to
// a third of a cell, each quad cut along one diagonal or the other.
std::vector<Corners> Grid(std::mt19937& random, Placement placement) {
  constexpr int cells = 23;
  constexpr double cell = (Side + 8.0) / cells;
  std::vector<ZELVisScreenTriangle::Corner> points;
  for (int row = 0; row <= cells; ++row) {
    for (int column = 0; column <= cells; ++column) {
      const bool rim = row == 0 || column == 0 || row == cells || column == cells;
      const double x = -4.0 + column * cell;
      const double y = -4.0 + row * cell;
      points.push_back({rim ? x : Place(random, x - cell / 3.0, x + cell / 3.0, placement),
                        rim ? y : Place(random, y - cell / 3.0, y + cell / 3.0, placement), 1.0});
    }
  }
  const auto at = [&](int row, int column) {
    return points[static_cast<std::size_t>(row * (cells + 1) + column)];
  };
  std::vector<Corners> triangles;
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      const auto a = at(row, column);
      const auto b = at(row, column + 1);
      const auto c = at(row + 1, column + 1);
      const auto d = at(row + 1, column);
      if ((random() & 1U) != 0) {
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      } else {
        triangles.push_back({a, b, d});
        triangles.push_back({b, c, d});
      }
    }
  }
  return triangles;
}

struct CoverCase {
  const char* Name;
  std::vector<Corners> (*Make)(std::mt19937&, Placement);
  Placement Where;
};

class ZELVisTileRasterizerCover : public testing::TestWithParam<CoverCase> {};

// Draws `triangle` in colour 1 over a cleared picture, tile by tile, with or
// without samples.
void DrawAlone(const ZELVisScreenTriangle& triangle, ZELVisBuffer<std::uint32_t>& color,
               ZELVisBuffer<float>& depth, ZELVisTileSamples* samples) {
  for (unsigned int top = 0; top < Side; top += ZELVisTileSamples::TileHeight) {
    for (unsigned int left = 0; left < Side; left += ZELVisTileSamples::TileWidth) {
      const ZELVisTileRasterizer::Tile tile{left, top,
                                            std::min(Side, left + ZELVisTileSamples::TileWidth),
                                            std::min(Side, top + ZELVisTileSamples::TileHeight)};
      if (samples != nullptr) {
        samples->Begin(left, top);
      }
      const ZELVisTileRasterizer::Target target =
          ZELVisTileRasterizer::InBuffers(color, depth, tile);
      ZELVisTileRasterizer(target, tile, samples).Draw(triangle);
      if (samples != nullptr) {
        samples->Resolve(target.Color, target.Depth, target.Stride);
      }
    }
  }
}

TEST_P(ZELVisTileRasterizerCover, EveryPixelOnce) {
  std::mt19937 random(20270104);
  for (int round = 0; round < 3; ++round) {
    ZELVisBuffer<std::uint32_t> color;
    ZELVisBuffer<float> depth;
    color.Resize(Side, Side);
    depth.Resize(Side, Side);
    std::fill_n(color.Data(), color.GetCount(), 0U);
    std::vector<unsigned int> covered(std::size_t{Side} * Side, 0);
    for (const Corners& corners : GetParam().Make(random, GetParam().Where)) {
      ZELVisScreenTriangle triangle;
      if (!triangle.SetUp({corners[0], corners[1], corners[2]}, Side, Side, 0)) {
        continue;
      }
      triangle.Packed = 1;
      std::fill_n(depth.Data(), depth.GetCount(), 0.0F);
      DrawAlone(triangle, color, depth, nullptr);
      for (unsigned int y = triangle.FirstY; y <= triangle.LastY; ++y) {
        for (unsigned int x = triangle.FirstX; x <= triangle.LastX; ++x) {
          covered[std::size_t{y} * Side + x] += color.Row(y)[x];
          color.Row(y)[x] = 0;
        }
      }
    }
    for (std::size_t i = 0; i < covered.size(); ++i) {
      ASSERT_EQ(covered[i], 1U) << "round " << round << ", pixel (" << i % Side << ", " << i / Side
                                << ")";
    }
  }
}

// Anti-aliased, every sample of every pixel is covered by one triangle or
// another: white triangles over black leave every pixel white.
TEST_P(ZELVisTileRasterizerCover, EverySampleCovered) {
  std::mt19937 random(20270105);
  ZELVisBuffer<std::uint32_t> color;
  ZELVisBuffer<float> depth;
  color.Resize(Side, Side);
  depth.Resize(Side, Side);
  std::fill_n(color.Data(), color.GetCount(), 0U);
  std::fill_n(depth.Data(), depth.GetCount(), 0.0F);
  ZELVisTileSamples samples;
  samples.Allocate();
  const std::vector<Corners> triangles = GetParam().Make(random, GetParam().Where);
  for (unsigned int top = 0; top < Side; top += ZELVisTileSamples::TileHeight) {
    for (unsigned int left = 0; left < Side; left += ZELVisTileSamples::TileWidth) {
      samples.Begin(left, top);
      const ZELVisTileRasterizer::Tile area{left, top,
                                            std::min(Side, left + ZELVisTileSamples::TileWidth),
                                            std::min(Side, top + ZELVisTileSamples::TileHeight)};
      const ZELVisTileRasterizer::Target target =
          ZELVisTileRasterizer::InBuffers(color, depth, area);
      ZELVisTileRasterizer tile(target, area, &samples);
      for (const Corners& corners : triangles) {
        ZELVisScreenTriangle triangle;
        if (triangle.SetUp({corners[0], corners[1], corners[2]}, Side, Side,
                           ZELVisTileSamples::Reach)) {
          triangle.Packed = 0xFFFFFFFFU;
          tile.Draw(triangle);
        }
      }
      samples.Resolve(target.Color, target.Depth, target.Stride);
    }
  }
  for (unsigned int y = 0; y < Side; ++y) {
    for (unsigned int x = 0; x < Side; ++x) {
      ASSERT_EQ(color.Row(y)[x], 0xFFFFFFFFU) << "pixel (" << x << ", " << y << ")";
    }
  }
}

const CoverCase CoverCases[] = {
    {"FanOf1000Triangles", Fan, Placement::SubPixel},
    {"FanOf1000TrianglesThroughPixelCentres", Fan, Placement::PixelCentre},
    {"GridOfQuads", Grid, Placement::SubPixel},
    {"GridOfQuadsOnPixelCentres", Grid, Placement::PixelCentre},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisTileRasterizerCover, testing::ValuesIn(CoverCases),
                         [](const testing::TestParamInfo<CoverCase>& param) {
                           return std::string(param.param.Name);
                         });

} // namespace
