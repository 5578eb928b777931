#pragma once
// The triangles that one part of a drawing set up, each once and in drawing
// order, and for every tile of the picture the indices of those whose box
// meets it. The tiles then draw from the bins of every part in turn, so
// each tile sees its triangles in drawing order whichever thread set them
// up. The storage stays for the next drawing.
//
//   bins.Reset(columns, rows);
//   bins.Add(triangle);                        // may throw std::bad_alloc
//   for (std::uint32_t index : bins.GetBin(tile)) { draw(bins.GetTriangle(index)); }

#include "System/ZELPlatformExport.h"
#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileSamples.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELVisTileBins {
public:
  static constexpr unsigned int TileWidth = ZELVisTileSamples::TileWidth;
  static constexpr unsigned int TileHeight = ZELVisTileSamples::TileHeight;

  // Empty bins for tiles of `columns` x `rows`; may throw std::bad_alloc.
  void Reset(unsigned int columns, unsigned int rows);
  // Drops every triangle, keeping the storage.
  void Clear();
  // Keeps `triangle` and puts it in the bins of the tiles its box meets;
  // may throw std::bad_alloc.
  void Add(const ZELVisScreenTriangle& triangle);

  [[nodiscard]] const std::vector<std::uint32_t>& GetBin(std::size_t tile) const {
    return Bins[tile];
  }
  [[nodiscard]] const ZELVisScreenTriangle& GetTriangle(std::uint32_t index) const {
    return Triangles[index];
  }
  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles.size(); }

private:
  std::vector<ZELVisScreenTriangle> Triangles;
  std::vector<std::vector<std::uint32_t>> Bins; // row after row of tiles
  unsigned int Columns = 0;
};
