#include "Vis/ZELVisTileRasterizer.h"

#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileSamples.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int SampleCount = ZELVisTileSamples::SampleCount;
constexpr unsigned int AllSamples = (1U << SampleCount) - 1U;

// The least i in 0..limit with e + step * i >= 0 (step > 0), or limit + 1.
// A quotient in doubles comes within one of it; integers make it exact.
std::int64_t FirstInside(std::int64_t e, std::int64_t step, std::int64_t limit) {
  if (e >= 0) {
    return 0;
  }
  const double q = static_cast<double>(-e) / static_cast<double>(step);
  std::int64_t i = q < static_cast<double>(limit) ? static_cast<std::int64_t>(q) : limit + 1;
  while (i <= limit && e + step * i < 0) {
    ++i;
  }
  while (i > 0 && e + step * (i - 1) >= 0) {
    --i;
  }
  return i;
}

// The greatest i in 0..limit with e + step * i >= 0 (step < 0), or -1.
std::int64_t LastInside(std::int64_t e, std::int64_t step, std::int64_t limit) {
  if (e < 0) {
    return -1;
  }
  const double q = static_cast<double>(e) / static_cast<double>(-step);
  std::int64_t i = q < static_cast<double>(limit) ? static_cast<std::int64_t>(q) : limit;
  while (i < limit && e + step * (i + 1) >= 0) {
    ++i;
  }
  while (i >= 0 && e + step * i < 0) {
    --i;
  }
  return i;
}

// Narrows first..last, pixels from a row's first, to those where one edge
// function, e there and rising by step a pixel, is >= 0.
void NarrowToEdge(std::int64_t e, std::int64_t step, std::int64_t& first, std::int64_t& last) {
  if (step > 0) {
    first = std::max(first, FirstInside(e, step, last));
  } else if (step < 0) {
    last = std::min(last, LastInside(e, step, last));
  } else if (e < 0) {
    last = first - 1; // parallel to the row, outside
  }
}

// The flat colour of a face.
struct FlatShader {
  std::uint32_t Packed;
  bool Shade(unsigned int /*x*/, unsigned int /*y*/, std::uint32_t& color) const {
    color = Packed;
    return true;
  }
};

} // namespace

struct ZELVisTileRasterizer::SampleOffsets {
  std::int64_t Edge[3][SampleCount];
  std::int64_t Least[3];
  std::int64_t Most[3];
  double Depth[SampleCount];

  explicit SampleOffsets(const ZELVisScreenTriangle& triangle) {
    constexpr auto sub = static_cast<double>(ZELVisScreenTriangle::SubPixels);
    for (int s = 0; s < SampleCount; ++s) {
      const ZELVisTileSamples::Position p = ZELVisTileSamples::Positions[s];
      for (int k = 0; k < 3; ++k) {
        Edge[k][s] = triangle.SampleOffset(k, p.X, p.Y);
      }
      Depth[s] = (triangle.Depth.X * p.X + triangle.Depth.Y * p.Y) / sub;
    }
    for (int k = 0; k < 3; ++k) {
      Least[k] = *std::min_element(Edge[k], Edge[k] + SampleCount);
      Most[k] = *std::max_element(Edge[k], Edge[k] + SampleCount);
    }
  }
  // The samples of pixel i of the row that lie inside every edge, one bit each.
  [[nodiscard]] unsigned int Coverage(const RowEdges& edges, std::int64_t i) const {
    unsigned int mask = 0;
    for (int s = 0; s < SampleCount; ++s) {
      bool inside = true;
      for (int k = 0; k < 3; ++k) {
        inside = inside && edges.At[k] + edges.Step[k] * i + Edge[k][s] >= 0;
      }
      mask |= inside ? 1U << s : 0U;
    }
    return mask;
  }
};

void ZELVisTileRasterizer::Draw(const ZELVisScreenTriangle& triangle) {
  DrawRows(triangle, FlatShader{triangle.Packed});
}

template <typename Shader>
void ZELVisTileRasterizer::DrawRows(const ZELVisScreenTriangle& triangle, const Shader& shader) {
  const unsigned int firstY = std::max(triangle.FirstY, Area.Top);
  const unsigned int lastY = std::min(triangle.LastY, Area.Bottom - 1);
  RowEdges edges{{}, {}, std::max(triangle.FirstX, Area.Left),
                 std::min(triangle.LastX, Area.Right - 1)};
  if (firstY > lastY || edges.FirstX > edges.LastX) {
    return;
  }
  std::int64_t down[3];
  for (int k = 0; k < 3; ++k) {
    edges.At[k] = triangle.EdgeAtCentre(k, edges.FirstX, firstY);
    edges.Step[k] = triangle.RowStep(k);
    down[k] = std::int64_t{triangle.B[k]} * ZELVisScreenTriangle::SubPixels;
  }
  const std::int64_t width = edges.LastX - edges.FirstX;
  std::optional<SampleOffsets> offsets;
  if (Samples != nullptr) {
    offsets.emplace(triangle);
  }
  for (unsigned int y = firstY; y <= lastY; ++y) {
    if (offsets) {
      FillSampledRow(triangle, shader, y, edges, *offsets);
    } else {
      std::int64_t first = 0;
      std::int64_t last = width;
      for (int k = 0; k < 3; ++k) {
        NarrowToEdge(edges.At[k], edges.Step[k], first, last);
      }
      if (first <= last) {
        FillCentres(triangle, shader, y, static_cast<unsigned int>(edges.FirstX + first),
                    static_cast<unsigned int>(edges.FirstX + last));
      }
    }
    for (int k = 0; k < 3; ++k) {
      edges.At[k] += down[k];
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillCentres(const ZELVisScreenTriangle& triangle, const Shader& shader,
                                       unsigned int y, unsigned int first, unsigned int last) {
  std::uint32_t* colorRow = Color.Row(y);
  float* depthRow = Depth.Row(y);
  const double rowDepth = triangle.Depth.Origin + triangle.Depth.Y * y;
  const double depthX = triangle.Depth.X;
  for (unsigned int x = first; x <= last; ++x) {
    const auto z = static_cast<float>(rowDepth + depthX * x);
    std::uint32_t color = 0;
    if (z > depthRow[x] && shader.Shade(x, y, color)) {
      depthRow[x] = z;
      colorRow[x] = color;
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillSampledRow(const ZELVisScreenTriangle& triangle,
                                          const Shader& shader, unsigned int y,
                                          const RowEdges& edges, const SampleOffsets& offsets) {
  // The pixels some sample of which may lie inside, and among them those
  // whose samples all do; the pixels between are an edge's.
  const std::int64_t width = edges.LastX - edges.FirstX;
  std::int64_t outerFirst = 0;
  std::int64_t outerLast = width;
  std::int64_t innerFirst = 0;
  std::int64_t innerLast = width;
  for (int k = 0; k < 3; ++k) {
    NarrowToEdge(edges.At[k] + offsets.Most[k], edges.Step[k], outerFirst, outerLast);
    NarrowToEdge(edges.At[k] + offsets.Least[k], edges.Step[k], innerFirst, innerLast);
  }
  if (outerFirst > outerLast) {
    return;
  }
  if (innerFirst > innerLast) {
    FillEdgePixels(triangle, shader, y, edges, offsets, outerFirst, outerLast);
    return;
  }
  FillEdgePixels(triangle, shader, y, edges, offsets, outerFirst, innerFirst - 1);
  FillEdgePixels(triangle, shader, y, edges, offsets, innerLast + 1, outerLast);
  const auto first = static_cast<unsigned int>(edges.FirstX + innerFirst);
  const auto last = static_cast<unsigned int>(edges.FirstX + innerLast);
  if (!Samples->RowHasSamples(y)) {
    FillCentres(triangle, shader, y, first, last);
    return;
  }
  for (unsigned int x = first; x <= last; ++x) {
    if (Samples->HasSamples(x, y)) {
      FillSamples(triangle, shader, x, y, AllSamples, offsets);
    } else {
      FillCentres(triangle, shader, y, x, x);
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillEdgePixels(const ZELVisScreenTriangle& triangle,
                                          const Shader& shader, unsigned int y,
                                          const RowEdges& edges, const SampleOffsets& offsets,
                                          std::int64_t first, std::int64_t last) {
  for (std::int64_t i = first; i <= last; ++i) {
    const unsigned int mask = offsets.Coverage(edges, i);
    if (mask != 0) {
      FillSamples(triangle, shader, static_cast<unsigned int>(edges.FirstX + i), y, mask, offsets);
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillSamples(const ZELVisScreenTriangle& triangle, const Shader& shader,
                                       unsigned int x, unsigned int y, unsigned int mask,
                                       const SampleOffsets& offsets) {
  // The covered samples nearer than what they hold; a pixel is split into
  // samples only when one of them is.
  const double centre = triangle.Depth.At(x, y);
  float z[SampleCount];
  for (int s = 0; s < SampleCount; ++s) {
    z[s] = static_cast<float>(centre + offsets.Depth[s]);
  }
  if (!Samples->HasSamples(x, y)) {
    const float held = Depth.Row(y)[x];
    unsigned int nearer = 0;
    for (int s = 0; s < SampleCount; ++s) {
      nearer |= z[s] > held ? 1U << s : 0U;
    }
    if ((mask & nearer) == 0) {
      return;
    }
    Samples->Split(x, y, Color.Row(y)[x], held);
  }
  float* depths = Samples->Depths(x, y);
  std::uint32_t* colors = Samples->Colors(x, y);
  std::uint32_t color = 0;
  bool shaded = false;
  for (int s = 0; s < SampleCount; ++s) {
    if ((mask & (1U << s)) == 0 || !(z[s] > depths[s])) {
      continue;
    }
    if (!shaded && !shader.Shade(x, y, color)) {
      return;
    }
    shaded = true;
    depths[s] = z[s];
    colors[s] = color;
  }
}
