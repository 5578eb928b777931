#pragma once
// A triangle set up once for every tile that draws it: its corners snapped
// to a grid of 1/SubPixels pixel, its edge functions in integers, its
// inverse depth as a plane over the pixel centres and the box of pixels it
// may cover. Edge k, opposite corner k, is E_k = A_k x + B_k y + C_k at the
// grid point (x, y); a sample lies inside when all three are >= 0. The
// top-left rule is folded into C_k (a sample exactly on an edge belongs to
// the triangle only when that edge is a top or a left one), so two
// triangles that share an edge never both cover a sample and never both
// miss one: by construction, not by a tolerance.
//
//   ZELVisScreenTriangle triangle;
//   if (triangle.SetUp(corners, width, height, 0)) { bins.Add(triangle); }

#include "System/ZELPlatformExport.h"

#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELVisScreenTriangle {
public:
  static constexpr int SubPixelBits = 8;
  static constexpr std::int64_t SubPixels = std::int64_t{1} << SubPixelBits;
  static constexpr std::int64_t HalfPixel = SubPixels / 2;
  // Corners further than this from the picture, in pixels, are not drawn;
  // the clipper's guard band keeps every projected point well within it,
  // and it keeps each edge function within 64 bits.
  static constexpr double MaxCoordinate = 1 << 21;
  static constexpr std::uint32_t NoShading = 0xFFFFFFFFU;

  // A projected corner: pixels from the left and top edges, and 1 / depth.
  struct Corner {
    double X;
    double Y;
    double InverseDepth;
  };
  // A value affine over the picture: At(x, y) at the centre of pixel (x, y).
  struct Plane {
    double Origin;
    double X;
    double Y;
    [[nodiscard]] double At(double x, double y) const { return Origin + X * x + Y * y; }
  };

  // Snaps the corners and sets the triangle up for a picture of width x
  // height pixels whose samples lie within `reach` grid units of their
  // pixel's centre. False when it has no area or covers no such sample's
  // pixel, or a corner lies beyond MaxCoordinate.
  bool SetUp(const Corner (&corners)[3], unsigned int width, unsigned int height,
             std::int64_t reach);

  // Edge k at the centre of pixel (x, y), and its step from one pixel to
  // the next along a row.
  [[nodiscard]] std::int64_t EdgeAtCentre(int k, unsigned int x, unsigned int y) const {
    return std::int64_t{A[k]} * (x * SubPixels + HalfPixel) +
           std::int64_t{B[k]} * (y * SubPixels + HalfPixel) + C[k];
  }
  [[nodiscard]] std::int64_t RowStep(int k) const { return std::int64_t{A[k]} * SubPixels; }
  // Edge k at a sample (dx, dy) grid units from a pixel centre, less at the centre.
  [[nodiscard]] std::int64_t SampleOffset(int k, int dx, int dy) const {
    return std::int64_t{A[k]} * dx + std::int64_t{B[k]} * dy;
  }
  // The plane through the corners' values (given in the order of SetUp's
  // corners); without the perspective: values divided by depth give it.
  [[nodiscard]] Plane PlaneThrough(double v0, double v1, double v2) const;

  std::int32_t A[3] = {};
  std::int32_t B[3] = {};
  std::int64_t C[3] = {};
  unsigned int FirstX = 0;
  unsigned int LastX = 0;
  unsigned int FirstY = 0;
  unsigned int LastY = 0;
  Plane Depth{}; // the inverse depth
  double InverseArea = 0.0;
  std::uint32_t Packed = 0;          // the flat colour, RGBA bytes in memory order
  std::uint32_t Shading = NoShading; // its record among a drawing's shaded triangles
  std::uint8_t Biased = 0;           // bit k: C_k was lowered by one (not a top or left edge)
  bool Swapped = false;              // corners 1 and 2 swapped to run clockwise on the screen
};
