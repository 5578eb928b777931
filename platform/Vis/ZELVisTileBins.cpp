#include "Vis/ZELVisTileBins.h"

void ZELVisTileBins::Reset(unsigned int columns, unsigned int rows) {
  Clear();
  Columns = columns;
  Bins.resize(std::size_t{columns} * rows);
}

void ZELVisTileBins::Clear() {
  Triangles.clear();
  for (std::vector<std::uint32_t>& bin : Bins) {
    bin.clear();
  }
}

void ZELVisTileBins::Add(const ZELVisScreenTriangle& triangle) {
  const auto index = static_cast<std::uint32_t>(Triangles.size());
  Triangles.push_back(triangle);
  for (unsigned int row = triangle.FirstY / TileHeight; row <= triangle.LastY / TileHeight; ++row) {
    for (unsigned int column = triangle.FirstX / TileWidth; column <= triangle.LastX / TileWidth;
         ++column) {
      Bins[std::size_t{row} * Columns + column].push_back(index);
    }
  }
}
