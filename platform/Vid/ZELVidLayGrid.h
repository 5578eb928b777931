#pragma once
// A collection that lays its placed children out in a grid of rows and
// columns. Each column is as wide as the widest minimum width of the children
// in it (a child spanning several columns shares its extra need evenly among
// them), each row likewise; cell spacing separates neighbouring cells. Space
// beyond the grid's needs goes to the columns and rows in equal parts. Inside
// its cell a child is stretched, attached to an edge or centred as its
// constraints' flags say (see ZELVidLayGridConstraints), never larger than the
// cell. The grid itself needs at least its requested minimum dimension.
//
//   auto* grid = new ZELVidLayGrid(dialog, ZELString("Grid"));
//   grid->SetCellSpacing(2);
//   grid->SetConstraints(button, ZELVidLayGridConstraints(0, 1, 1, 1, 1, 1, 1, 1));
//   grid->Layout(0, 0, 160, 90);

#include "Vid/ZELVidLayCollection.h"

#include <vector>

class ZEL_PLATFORM_EXPORT ZELVidLayGrid : public ZELVidLayCollection {
  ZEL_DECLARE_CLASS(ZELVidLayGrid)

public:
  // Rows and columns a grid accepts, per axis.
  static constexpr int MaxTracks = 1024;

  ZELVidLayGrid(ZELCommand* father, const ZELString& name);
  ~ZELVidLayGrid() override;

  // Pixels between neighbouring cells; negative values count as 0.
  void SetCellSpacing(int spacing);
  [[nodiscard]] int GetCellSpacing() const { return CellSpacing; }

  // Places a child of the grid, or gives a placed one new constraints. A
  // negative row or column, a span below 1 or a cell beyond MaxTracks is refused.
  void SetConstraints(ZELVidWidget* child, const ZELVidLayGridConstraints& constraints) override;

  [[nodiscard]] ZELMathPoint2Df ComputeMinimumSize() const override;
  void Layout(float x, float y, float width, float height) override;

  void Describe(std::string& text) const override;

private:
  struct GridTracks {
    std::vector<float> Columns; // minimum width per column
    std::vector<float> Rows;    // minimum height per row
  };
  [[nodiscard]] GridTracks ComputeTracks() const;

  int CellSpacing = 0;
};
