#pragma once
// A rectangle of the widget toolkit, in the coordinates of the root widget:
// the top-left corner (X, Y), then width and height; y grows downwards.

#include "System/ZELPlatformExport.h"

struct ZEL_PLATFORM_EXPORT ZELVidRectangle {
  float X = 0.0F;
  float Y = 0.0F;
  float Width = 0.0F;
  float Height = 0.0F;

  // Half-open: the right and bottom edges belong to the neighbour.
  [[nodiscard]] bool Contains(float x, float y) const {
    return x >= X && x < X + Width && y >= Y && y < Y + Height;
  }

  friend bool operator==(const ZELVidRectangle&, const ZELVidRectangle&) = default;
};
