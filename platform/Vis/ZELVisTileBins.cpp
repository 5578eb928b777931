/*
 * Files each triangle once and lists its index in every tile its box meets, per pass; Reset must
 * set the grid before Add.
 */
#include "Vis/ZELVisTileBins.h"

void ZELVisTileBins::Reset(unsigned int columns, unsigned int rows) {
  // Emptied first, because resize keeps the contents of bins that remain.
  Clear();
  Columns = columns;
  for (std::vector<std::vector<std::uint32_t>>& bins : Bins) {
    bins.resize(std::size_t{columns} * rows);
  }
}

void ZELVisTileBins::Clear() {
  Triangles.clear();
  Shadings.clear();
  for (std::vector<std::vector<std::uint32_t>>& bins : Bins) {
    for (std::vector<std::uint32_t>& bin : bins) {
      bin.clear();
    }
  }
}

void ZELVisTileBins::Add(const ZELVisScreenTriangle& triangle,
                         const ZELVisTriangleShading* shading) {
  const auto index = static_cast<std::uint32_t>(Triangles.size());
  Triangles.push_back(triangle);
  // Replaces whatever the caller's triangle held, as the index must refer to Shadings here.
  Triangles.back().Shading = ZELVisScreenTriangle::NoShading;
  if (shading != nullptr) {
    Shadings.push_back(*shading);
    Triangles.back().Shading = static_cast<std::uint32_t>(Shadings.size() - 1);
  }
  const bool blends = shading != nullptr && shading->Blends();
  std::vector<std::vector<std::uint32_t>>& bins =
      Bins[static_cast<std::size_t>(blends ? Pass::Blend : Pass::Opaque)];
  // Last row and column are inclusive, and the box must lie within the grid.
  for (unsigned int row = triangle.FirstY / TileHeight; row <= triangle.LastY / TileHeight; ++row) {
    for (unsigned int column = triangle.FirstX / TileWidth; column <= triangle.LastX / TileWidth;
         ++column) {
      // With 4 columns, row 2 and column 1 give bin 9.
      bins[std::size_t{row} * Columns + column].push_back(index);
    }
  }
}
