#pragma once
// The coverage samples of one tile of an anti-aliased drawing. A pixel that
// an edge crosses keeps SampleCount colours and depths, one per sample
// position; every other pixel keeps its one colour and depth in the
// picture's buffers, as in a drawing without anti-aliasing. Resolve writes
// each such pixel's mean colour and nearest depth back to the picture and
// forgets its samples, ready for the next tile. One per drawing thread.
//
//   samples.Begin(left, top);
//   ... draw the tile's triangles ...
//   samples.Resolve(tileColor, tileDepth, stride);

#include "System/ZELPlatformExport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELVisTileSamples {
public:
  // The tiles' sides, in pixels: a tile's colour and depth (80 KiB) stay
  // in a core's cache while it is drawn, and its rows are long enough for
  // the memory to stream (measured at 1280 x 720 against 64 x 64, 128 x 128,
  // 256 x 64 and 512 x 32: 20 to 30 % faster on one core and on all). 640
  // rather than 1024 cuts 1280 and 3840 into equal columns, which balances
  // the cores better (all cores / one core 0.33 against 0.35 at 1280 x 720;
  // one core the same within the noise).
  static constexpr unsigned int TileWidth = 640;
  static constexpr unsigned int TileHeight = 16;
  // Eight samples: four come short of the reference of 64 samples per pixel
  // that the test holds the default scene to (1280 x 720: 0.82 against 0.8).
  static constexpr int SampleCount = 8;
  // A sample position in grid units (1/256 pixel) from the pixel centre:
  // eight columns and eight rows, each holding one sample, spread so that
  // edges at every angle get eight steps.
  struct Position {
    int X;
    int Y;
  };
  static constexpr Position Positions[SampleCount] = {
      {16, -48}, {-16, 48}, {80, 16}, {-48, -80}, {-80, 80}, {-112, -16}, {48, 112}, {112, -112}};
  // How far, in grid units, a sample lies from its pixel centre at most
  // along either axis.
  static constexpr int Reach = 112;

  // Room for a whole tile; may throw std::bad_alloc.
  void Allocate();
  // The tile whose top left pixel is (left, top), with no pixel sampled.
  void Begin(unsigned int left, unsigned int top);

  [[nodiscard]] bool RowHasSamples(unsigned int y) const { return RowCounts[y - Top] != 0; }
  // 0 for a pixel not split, else the place of its samples (Colors, Depths).
  [[nodiscard]] unsigned int PlaceOf(unsigned int x, unsigned int y) const {
    return Slots[Index(x, y)];
  }
  [[nodiscard]] bool HasSamples(unsigned int x, unsigned int y) const { return PlaceOf(x, y) != 0; }
  // The first split pixel of row y from x to last, or last + 1.
  [[nodiscard]] unsigned int NextSplit(unsigned int x, unsigned int last, unsigned int y) const;
  // Splits pixel (x, y) into samples made from `color` and `depth`, its
  // values so far; returns their place.
  unsigned int Split(unsigned int x, unsigned int y, std::uint32_t color, float depth) {
    const unsigned int index = Index(x, y);
    std::fill_n(&SampleColors[SplitCount * SampleCount], SampleCount, color);
    std::fill_n(&SampleDepths[SplitCount * SampleCount], SampleCount, depth);
    SplitPixels[SplitCount++] = static_cast<std::uint16_t>(index);
    Slots[index] = static_cast<std::uint16_t>(SplitCount);
    ++RowCounts[y - Top];
    return static_cast<unsigned int>(SplitCount);
  }
  [[nodiscard]] std::uint32_t* Colors(unsigned int place) {
    return &SampleColors[std::size_t{place - 1U} * SampleCount];
  }
  [[nodiscard]] float* Depths(unsigned int place) {
    return &SampleDepths[std::size_t{place - 1U} * SampleCount];
  }

  // Each split pixel gets the rounded mean of its samples' colours and the
  // nearest of their depths, in the tile's pixels from `color` and `depth`
  // (those of its top left pixel) on, `stride` values a row.
  void Resolve(std::uint32_t* color, float* depth, std::size_t stride);

private:
  [[nodiscard]] unsigned int Index(unsigned int x, unsigned int y) const {
    return (y - Top) * TileWidth + (x - Left);
  }

  unsigned int Left = 0;
  unsigned int Top = 0;
  // Per pixel of the tile, 0 or 1 + its place among the split pixels,
  // whose samples lie side by side in the order split.
  std::vector<std::uint16_t> Slots;
  std::vector<std::uint16_t> RowCounts;    // split pixels per row
  std::vector<std::uint16_t> SplitPixels;  // their indices, in the order split
  std::vector<std::uint32_t> SampleColors; // SampleCount per split pixel
  std::vector<float> SampleDepths;         // likewise
  std::size_t SplitCount = 0;
};
