/*
 * Foretells in bytes what a run will take and puts the result into words. Estimate fills the four
 * parts of a Need from the run's figures, and their Total can be held against a limit such as the
 * one DefaultLimit derives from physical memory. Need::Describe words the parts through the static
 * Describe, and must be given the same Run that was estimated, as a Need keeps no copy of it.
 */
#include "ZELCamAnimationHostMemory.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// A widget's place in the strip, its spacing and label included, and the
// strip's title row and margins: generous, so that the figure stays above
// what the layout takes.
constexpr std::uint64_t WidgetWidth = 200;
constexpr std::uint64_t WidgetHeight = 140;
constexpr std::uint64_t StripFrame = 64;
constexpr std::uint64_t BytesPerPixel = 4;

} // namespace

ZELCamAnimationHostMemory::Need ZELCamAnimationHostMemory::Estimate(const Run& run) {
  // Widened before the first multiplication, so the whole product is worked in 64 bits: 1280 x 720
  // x 4 is 3,686,400 bytes.
  const std::uint64_t picture = std::uint64_t{run.Width} * run.Height * BytesPerPixel;
  const auto columns = static_cast<std::uint64_t>(std::max(1, run.Columns));
  const std::uint64_t keyframes = run.Keyframes + SessionKeyframes;
  // Rounds up, so a part-filled row counts whole: 8 keyframes and 2 for the session in 4 columns
  // give (10 + 3) / 4 = 3 rows. The floor of 1 on columns keeps the division from meeting a zero.
  const std::uint64_t rows = (keyframes + columns - 1) / columns;
  Need need;
  need.Thumbnails = keyframes * picture;
  need.Rendering = RenderPictures * picture + run.SceneTriangles * RenderBytesPerTriangle;
  // The width counts only columns in use. For 10 keyframes in 4 columns it is 2 x 864 x 484 x 4 =
  // 3,345,408 bytes.
  need.Strip = 2 * (std::min(keyframes, columns) * WidgetWidth + StripFrame) *
               (rows * WidgetHeight + StripFrame) * BytesPerPixel;
  need.Program = FixedBytes + run.SceneBytes;
  return need;
}

std::uint64_t ZELCamAnimationHostMemory::DefaultLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) {
    return UINT64_MAX; // unknown: no bound
  }
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

std::string ZELCamAnimationHostMemory::Describe(std::uint64_t bytes) {
  constexpr const char* Units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Stops at TB however large the value is; 1536 becomes 1.5 KB.
  while (value >= 1024.0 && unit + 1 < std::size(Units)) {
    value /= 1024.0;
    ++unit;
  }
  char text[48];
  if (unit == 0) {
    (void)std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    (void)std::snprintf(text, sizeof text, value < 100.0 ? "%.1f %s" : "%.0f %s", value,
                        Units[unit]);
  }
  return text;
}

std::string ZELCamAnimationHostMemory::Need::Describe(const Run& run) const {
  // The keyframe count told is the run's own, while the thumbnail bytes beside it include
  // SessionKeyframes more.
  return "about " + ZELCamAnimationHostMemory::Describe(Total()) + ": " +
         ZELCamAnimationHostMemory::Describe(Thumbnails) + " of thumbnails (" +
         std::to_string(run.Keyframes) + (run.Keyframes == 1 ? " keyframe" : " keyframes") +
         " at " + std::to_string(run.Width) + " x " + std::to_string(run.Height) + "), " +
         ZELCamAnimationHostMemory::Describe(Rendering) + " for rendering" +
         (run.SceneTriangles == 0 ? std::string()
                                  : " (" + std::to_string(run.SceneTriangles) + " triangles)") +
         ", " + ZELCamAnimationHostMemory::Describe(Strip) + " for the strip, " +
         ZELCamAnimationHostMemory::Describe(Program) + " for the program and its scene";
}
