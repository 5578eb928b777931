#pragma once
// Draws set-up triangles into one tile of a picture. Each row's span of
// pixels inside the three edges is found exactly from the triangle's
// integer edge functions, then filled with a depth test: a larger inverse
// depth is nearer, an equal one keeps what was drawn first. Without samples
// every pixel is tested at its centre. With them (an anti-aliased drawing)
// a pixel whose samples all lie inside is filled as one, and a pixel that
// an edge crosses keeps the samples the triangle covers and passes the
// depth test at (ZELVisTileSamples), its colour shaded once at its centre
// (ZELVisTriangleShading for a mesh with attributes).
// The tile's pixels belong to the caller alone while it draws.
//
//   const ZELVisTileRasterizer::Tile tile{0, 0, 64, 16};
//   ZELVisTileRasterizer(ZELVisTileRasterizer::InBuffers(color, depth, tile), tile, nullptr)
//       .Draw(triangle);

#include "System/ZELPlatformExport.h"
#include "Vis/ZELVisBuffer.h"

#include <cstddef>
#include <cstdint>

class ZELVisScreenTriangle;
class ZELVisTileSamples;
class ZELVisTriangleShading;

class ZEL_PLATFORM_EXPORT ZELVisTileRasterizer {
public:
  // The pixels from (Left, Top) to before (Right, Bottom).
  struct Tile {
    unsigned int Left;
    unsigned int Top;
    unsigned int Right;
    unsigned int Bottom;
  };

  // Where the tile's pixels are: the colour and depth of its top left
  // pixel, and the values from one row to the next. A picture's own
  // buffers, or a copy of the tile that stays in cache.
  struct Target {
    std::uint32_t* Color;
    float* Depth;
    std::size_t Stride;
  };
  // The tile's pixels in a picture's buffers.
  static Target InBuffers(ZELVisBuffer<std::uint32_t>& color, ZELVisBuffer<float>& depth,
                          const Tile& tile) {
    return {color.Row(tile.Top) + tile.Left, depth.Row(tile.Top) + tile.Left, color.GetWidth()};
  }

  ZELVisTileRasterizer(const Target& target, const Tile& tile, ZELVisTileSamples* samples)
      : Pixels(target), Area(tile), Samples(samples) {}

  // Draws the part of `triangle` inside the tile: in its flat colour
  // without `shading`, else as that says (blended ones leave the depth as
  // it was).
  void Draw(const ZELVisScreenTriangle& triangle, const ZELVisTriangleShading* shading = nullptr);

private:
  // The triangle's edges that cross the part of the tile it covers.
  struct TileEdges;

  // False when the triangle covers no sample of the rows firstY to lastY
  // of its part of the tile.
  bool FindEdges(const ZELVisScreenTriangle& triangle, unsigned int firstY, unsigned int lastY,
                 TileEdges& edges) const;
  template <typename Shader>
  void DrawRows(const ZELVisScreenTriangle& triangle, const Shader& shader);
  template <typename Shader>
  void FillCentres(const ZELVisScreenTriangle& triangle, const Shader& shader, unsigned int y,
                   unsigned int first, unsigned int last);
  template <typename Shader>
  void FillSampledRow(const ZELVisScreenTriangle& triangle, const Shader& shader, unsigned int y,
                      const TileEdges& edges);
  template <typename Shader>
  void FillEdgePixels(const ZELVisScreenTriangle& triangle, const Shader& shader, unsigned int y,
                      const TileEdges& edges, std::int64_t first, std::int64_t last);
  template <typename Shader>
  void FillSamples(const ZELVisScreenTriangle& triangle, const Shader& shader, unsigned int x,
                   unsigned int y, unsigned int mask, const TileEdges& edges);

  [[nodiscard]] std::uint32_t* ColorRow(unsigned int y) const {
    return Pixels.Color + (y - Area.Top) * Pixels.Stride;
  }
  [[nodiscard]] float* DepthRow(unsigned int y) const {
    return Pixels.Depth + (y - Area.Top) * Pixels.Stride;
  }

  Target Pixels;
  Tile Area;
  ZELVisTileSamples* Samples;
};
