#pragma once
// The triangles that one part of a drawing set up, each once and in drawing
// order, with the shading of those of meshes with attributes, and for every
// tile of the picture and each pass the indices of those whose box meets
// it. The tiles then draw from the bins of every part in turn, opaque
// triangles first and blended ones after them, so each tile sees its
// triangles in drawing order within each pass, whichever thread set them
// up. The storage stays for the next drawing.
//
//   bins.Reset(columns, rows);
//   bins.Add(triangle, nullptr);               // may throw std::bad_alloc
//   for (std::uint32_t index : bins.GetBin(ZELVisTileBins::Pass::Opaque, tile)) { ... }

#include "System/ZELPlatformExport.h"
#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileSamples.h"
#include "Vis/ZELVisTriangleShading.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELVisTileBins {
public:
  static constexpr unsigned int TileWidth = ZELVisTileSamples::TileWidth;
  static constexpr unsigned int TileHeight = ZELVisTileSamples::TileHeight;
  // Opaque and masked triangles, then blended ones.
  enum class Pass { Opaque, Blend };
  static constexpr int PassCount = 2;

  // Empty bins for tiles of `columns` x `rows`; may throw std::bad_alloc.
  void Reset(unsigned int columns, unsigned int rows);
  // Drops every triangle, keeping the storage.
  void Clear();
  // Keeps `triangle`, and a copy of its shading when not null, and puts it
  // in the bins of its pass of the tiles its box meets; may throw
  // std::bad_alloc.
  void Add(const ZELVisScreenTriangle& triangle, const ZELVisTriangleShading* shading);

  [[nodiscard]] const std::vector<std::uint32_t>& GetBin(Pass pass, std::size_t tile) const {
    return Bins[static_cast<std::size_t>(pass)][tile];
  }
  [[nodiscard]] const ZELVisScreenTriangle& GetTriangle(std::uint32_t index) const {
    return Triangles[index];
  }
  // Null for a triangle in its flat colour.
  [[nodiscard]] const ZELVisTriangleShading* GetShading(std::uint32_t index) const {
    const std::uint32_t shading = Triangles[index].Shading;
    return shading == ZELVisScreenTriangle::NoShading ? nullptr : &Shadings[shading];
  }
  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles.size(); }

private:
  std::vector<ZELVisScreenTriangle> Triangles;
  std::vector<ZELVisTriangleShading> Shadings;
  std::vector<std::vector<std::uint32_t>> Bins[PassCount]; // row after row of tiles
  unsigned int Columns = 0;
};
