#pragma once
// Where a child sits in a grid: its cell (row, column and how many rows and
// columns it spans) and four attachment flags, one per cell edge, in this
// order: left, right, top, bottom. Per axis, both flags stretch the child
// across the cell, one flag attaches it to that edge at its minimum size,
// neither centres it at its minimum size. A non-zero byte is a set flag.
// A plain value type; the grid keeps its own copy.
//
//   grid->SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 1, 0)); // top right

#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELVidLayGridConstraints {
public:
  ZELVidLayGridConstraints() = default; // cell (0, 0), one by one, centred
  ZELVidLayGridConstraints(int row, int column, int rowSpan, int columnSpan,
                           unsigned char attachLeft, unsigned char attachRight,
                           unsigned char attachTop, unsigned char attachBottom)
      : Row(row), Column(column), RowSpan(rowSpan), ColumnSpan(columnSpan), AttachLeft(attachLeft),
        AttachRight(attachRight), AttachTop(attachTop), AttachBottom(attachBottom) {}

  [[nodiscard]] int GetRow() const { return Row; }
  [[nodiscard]] int GetColumn() const { return Column; }
  [[nodiscard]] int GetRowSpan() const { return RowSpan; }
  [[nodiscard]] int GetColumnSpan() const { return ColumnSpan; }
  [[nodiscard]] unsigned char GetAttachLeft() const { return AttachLeft; }
  [[nodiscard]] unsigned char GetAttachRight() const { return AttachRight; }
  [[nodiscard]] unsigned char GetAttachTop() const { return AttachTop; }
  [[nodiscard]] unsigned char GetAttachBottom() const { return AttachBottom; }

  friend bool operator==(const ZELVidLayGridConstraints&,
                         const ZELVidLayGridConstraints&) = default;

private:
  int Row = 0;
  int Column = 0;
  int RowSpan = 1;
  int ColumnSpan = 1;
  unsigned char AttachLeft = 0;
  unsigned char AttachRight = 0;
  unsigned char AttachTop = 0;
  unsigned char AttachBottom = 0;
};
