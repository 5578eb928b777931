#include "Vis/ZELVisTileRasterizer.h"

#include "System/ZELSanitizers.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileSamples.h"
#include "Vis/ZELVisTriangleShading.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEL_COVERAGE_EIGHT 1
#endif

// The flat fill of a span vectorises: on x86-64 it is built for the
// baseline and for AVX2, and the loader picks the one the processor runs.
// Both give the same bytes. Not under the sanitizers: the loader runs the
// choice before their runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ZEL_ANY_SANITIZER)
#define ZEL_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ZEL_ROW_LOOP
#endif

namespace {

constexpr int SampleCount = ZELVisTileSamples::SampleCount;
constexpr unsigned int AllSamples = (1U << SampleCount) - 1U;

// Narrows first..last, pixels from a row's first, to those where one edge
// function, e there and rising by step a pixel, is >= 0. A product with
// the step's inverse comes within one of the crossing; integers make it
// exact.
inline void NarrowToEdge(std::int64_t e, std::int64_t step, double inverse, std::int64_t& first,
                         std::int64_t& last) {
  if (step > 0) {
    if (e >= 0) {
      return;
    }
    const double q = static_cast<double>(-e) * inverse;
    std::int64_t i = q < static_cast<double>(last) ? static_cast<std::int64_t>(q) : last + 1;
    while (i <= last && e + step * i < 0) {
      ++i;
    }
    while (i > first && e + step * (i - 1) >= 0) {
      --i;
    }
    first = std::max(first, i);
  } else if (step < 0) {
    if (e < 0) {
      last = first - 1;
      return;
    }
    const double q = static_cast<double>(e) * -inverse;
    std::int64_t i = q < static_cast<double>(last) ? static_cast<std::int64_t>(q) : last;
    while (i < last && e + step * (i + 1) >= 0) {
      ++i;
    }
    while (i >= first && e + step * i < 0) {
      --i;
    }
    last = std::min(last, i);
  } else if (e < 0) {
    last = first - 1; // parallel to the row, outside
  }
}

#if defined(ZEL_COVERAGE_EIGHT)
static_assert(SampleCount == 8, "the samples of a pixel are two registers of four");

bool HasAVX2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// The samples inside `count` edges, each `centre[k]` at the pixel centre and
// `sample[k][s]` more at sample s: eight comparisons an edge at once.
[[gnu::target("avx2")]] unsigned int
InsideEight(const std::int64_t* centre, const std::int64_t (*sample)[SampleCount], int count) {
  const __m256i below = _mm256_set1_epi64x(-1);
  unsigned int mask = AllSamples;
  for (int k = 0; k < count; ++k) {
    const __m256i at = _mm256_set1_epi64x(centre[k]);
    const __m256i low =
        _mm256_add_epi64(at, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sample[k])));
    const __m256i high =
        _mm256_add_epi64(at, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sample[k] + 4)));
    const auto lowBits = static_cast<unsigned int>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(low, below))));
    const auto highBits = static_cast<unsigned int>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(high, below))));
    mask &= lowBits | highBits << 4U;
  }
  return mask;
}
#endif

// One bit per sample whose depth z[s] is nearer than held[s]; with SSE2
// four comparisons at once (false for NaN either way).
unsigned int NearerThan(const float (&z)[SampleCount], const float* held) {
#if defined(__SSE2__)
  const auto four = [&](int s) {
    return static_cast<unsigned int>(
        _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(z + s), _mm_loadu_ps(held + s))));
  };
  return four(0) | four(4) << 4U;
#else
  unsigned int nearer = 0;
  for (int s = 0; s < SampleCount; ++s) {
    nearer |= static_cast<unsigned int>(z[s] > held[s]) << s;
  }
  return nearer;
#endif
}

// The samples of `mask` get `color` and their depth z[s]; the others keep
// theirs.
void WriteSamples(unsigned int mask, std::uint32_t color, std::uint32_t* colors,
                  const float (&z)[SampleCount], float* depths) {
#if defined(__SSE2__)
  const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i fill = _mm_set1_epi32(static_cast<int>(color));
  for (int s = 0; s < SampleCount; s += 4) {
    const __m128i lanes = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_set1_epi32(static_cast<int>(mask >> static_cast<unsigned int>(s))), bits),
        bits);
    auto* four = reinterpret_cast<__m128i*>(colors + s);
    _mm_storeu_si128(four, _mm_or_si128(_mm_and_si128(lanes, fill),
                                        _mm_andnot_si128(lanes, _mm_loadu_si128(four))));
    const __m128 chosen = _mm_castsi128_ps(lanes);
    _mm_storeu_ps(depths + s, _mm_or_ps(_mm_and_ps(chosen, _mm_loadu_ps(z + s)),
                                        _mm_andnot_ps(chosen, _mm_loadu_ps(depths + s))));
  }
#else
  for (int s = 0; s < SampleCount; ++s) {
    if ((mask >> s & 1U) != 0) {
      colors[s] = color;
      depths[s] = z[s];
    }
  }
#endif
}

// The depth test along a span in one colour, written so that it vectorises:
// every pixel is written, with what it held when the test fails.
// `depth` is the inverse depth at the first pixel, `depthX` its step.
ZEL_ROW_LOOP void FillFlat(std::uint32_t* colors, float* depths, int count, double depth,
                           double depthX, std::uint32_t color) {
  for (int i = 0; i < count; ++i) {
    const auto z = static_cast<float>(depth + depthX * static_cast<double>(i));
    const bool nearer = z > depths[i];
    depths[i] = nearer ? z : depths[i];
    colors[i] = nearer ? color : colors[i];
  }
}

// The depth test of `count` pixels from column x on, whose depths are held
// from `held` on: the columns that pass and their depths (`depth` plus
// `depthX` a column, as FillFlat's), in order; returns how many. The test
// vectorises, the gathering of the passes has no branch.
ZEL_ROW_LOOP int PassDepth(const float* held, double depth, double depthX, unsigned int x,
                           int count, unsigned int* passX, float* passZ) {
  constexpr int length = ZELVisTriangleShading::SpanLength;
  float z[length];
  int passes[length];
  for (int i = 0; i < count; ++i) {
    z[i] =
        static_cast<float>(depth + depthX * static_cast<double>(x + static_cast<unsigned int>(i)));
    passes[i] = z[i] > held[i] ? 1 : 0;
  }
  int passed = 0;
  for (int i = 0; i < count; ++i) {
    passX[passed] = x + static_cast<unsigned int>(i);
    passZ[passed] = z[i];
    passed += passes[i];
  }
  return passed;
}

// A shader lights a pixel once (Light; false leaves the pixel as it was)
// and lays what it found over the colour behind it (Over), RGBA bytes in
// memory order; a sampled pixel is lit once for all its samples. The flat
// colour of a face:
struct FlatShader {
  static constexpr bool Flat = true;
  static constexpr bool WritesDepth = true;
  using Surface = std::uint32_t;
  std::uint32_t Packed;
  bool Light(unsigned int /*x*/, unsigned int /*y*/, Surface& surface) const {
    surface = Packed;
    return true;
  }
  [[nodiscard]] static std::uint32_t Over(Surface surface, std::uint32_t /*behind*/) {
    return surface;
  }
};

// The colour of a triangle with attributes, opaque (or masked), or blended
// over what lies behind it by its alpha, in linear light; a blended
// triangle leaves the depth as it was.
template <bool Blended> struct AttributeShader {
  static constexpr bool Flat = false;
  static constexpr bool WritesDepth = !Blended;
  const ZELVisScreenTriangle& Triangle;
  const ZELVisTriangleShading& Shading;
  const ZELVisSRGB& Srgb;
  using Surface = ZELVisLinearColor;
  bool Light(unsigned int x, unsigned int y, Surface& surface) const {
    return Shading.Shade(Triangle, x, y, surface);
  }
  [[nodiscard]] std::uint32_t Over(const Surface& surface, std::uint32_t behind) const {
    return Pack(surface, behind);
  }
  // Shade for the pixels of a span, to the same bits: pixel k's colour by
  // Kept(span, k, ...) after ShadeSpan.
  void ShadeSpan(unsigned int y, int count, ZELVisTriangleShading::Span& span) const {
    Shading.ShadeSpan(Triangle, y, count, span);
  }
  bool Kept(const ZELVisTriangleShading::Span& span, int k, std::uint32_t behind,
            std::uint32_t& color) const {
    if (!span.Kept[k]) {
      return false;
    }
    color = Pack({span.Red[k], span.Green[k], span.Blue[k], span.Alpha[k]}, behind);
    return true;
  }
  [[nodiscard]] std::uint32_t Pack(ZELVisLinearColor linear, std::uint32_t behind) const {
    std::uint8_t bytes[4] = {255, 255, 255, 255};
    if constexpr (Blended) {
      std::uint8_t under[4];
      std::memcpy(under, &behind, 4);
      const float a = linear.Alpha < 0.0F ? 0.0F : linear.Alpha > 1.0F ? 1.0F : linear.Alpha;
      linear.Red = linear.Red * a + Srgb.ToLinear(under[0]) * (1.0F - a);
      linear.Green = linear.Green * a + Srgb.ToLinear(under[1]) * (1.0F - a);
      linear.Blue = linear.Blue * a + Srgb.ToLinear(under[2]) * (1.0F - a);
      bytes[3] = under[3];
    }
    bytes[0] = Srgb.ToByte(linear.Red);
    bytes[1] = Srgb.ToByte(linear.Green);
    bytes[2] = Srgb.ToByte(linear.Blue);
    std::uint32_t color = 0;
    std::memcpy(&color, bytes, 4);
    return color;
  }
};

} // namespace

// The edges of a triangle that cross the part of a tile it covers (an edge
// with the whole part inside is left out), along the row being drawn, and
// the offsets of the samples.
struct ZELVisTileRasterizer::TileEdges {
  // Set for the first Count edges (FindEdges), the samples' when sampled.
  int Count = 0;
  std::int64_t At[3];   // at the first pixel of the row
  std::int64_t Step[3]; // from one pixel to the next
  std::int64_t Down[3]; // from one row to the next
  double InverseStep[3];
  std::int64_t Sample[3][SampleCount]; // at each sample, less at the centre
  std::int64_t Least[3];
  std::int64_t Most[3];
  float SampleDepth[SampleCount];
  unsigned int FirstX = 0;
  unsigned int LastX = 0;
#if defined(ZEL_COVERAGE_EIGHT)
  bool Eight = HasAVX2(); // eight samples compared at once
#endif

  // The samples of pixel i of the row that lie inside every edge, one bit each.
  [[nodiscard]] unsigned int Coverage(std::int64_t i) const {
#if defined(ZEL_COVERAGE_EIGHT)
    if (Eight) {
      std::int64_t centres[3];
      for (int k = 0; k < Count; ++k) {
        centres[k] = At[k] + Step[k] * i;
      }
      return InsideEight(centres, Sample, Count);
    }
#endif
    unsigned int mask = AllSamples;
    for (int k = 0; k < Count; ++k) {
      const std::int64_t centre = At[k] + Step[k] * i;
      unsigned int inside = 0;
      for (int s = 0; s < SampleCount; ++s) {
        inside |= static_cast<unsigned int>(centre + Sample[k][s] >= 0) << s;
      }
      mask &= inside;
    }
    return mask;
  }
  void NextRow() {
    for (int k = 0; k < Count; ++k) {
      At[k] += Down[k];
    }
  }
};

void ZELVisTileRasterizer::Draw(const ZELVisScreenTriangle& triangle,
                                const ZELVisTriangleShading* shading) {
  if (shading == nullptr) {
    DrawRows(triangle, FlatShader{triangle.Packed});
  } else if (shading->Blends()) {
    DrawRows(triangle, AttributeShader<true>{triangle, *shading, ZELVisSRGB::Get()});
  } else {
    DrawRows(triangle, AttributeShader<false>{triangle, *shading, ZELVisSRGB::Get()});
  }
}

bool ZELVisTileRasterizer::FindEdges(const ZELVisScreenTriangle& triangle, unsigned int firstY,
                                     unsigned int lastY, TileEdges& edges) const {
  // Each edge at the corners of the part: one with every sample there
  // inside is left out, one with every sample outside leaves nothing.
  constexpr auto sub = static_cast<double>(ZELVisScreenTriangle::SubPixels);
  for (int k = 0; k < 3; ++k) {
    std::int64_t least = 0;
    std::int64_t most = 0;
    std::int64_t sample[SampleCount] = {};
    if (Samples != nullptr) {
      for (int s = 0; s < SampleCount; ++s) {
        const ZELVisTileSamples::Position p = ZELVisTileSamples::Positions[s];
        sample[s] = triangle.SampleOffset(k, p.X, p.Y);
      }
      least = *std::min_element(sample, sample + SampleCount);
      most = *std::max_element(sample, sample + SampleCount);
    }
    const std::int64_t corners[4] = {triangle.EdgeAtCentre(k, edges.FirstX, firstY),
                                     triangle.EdgeAtCentre(k, edges.LastX, firstY),
                                     triangle.EdgeAtCentre(k, edges.FirstX, lastY),
                                     triangle.EdgeAtCentre(k, edges.LastX, lastY)};
    const auto [low, high] = std::minmax_element(corners, corners + 4);
    if (*high + most < 0) {
      return false;
    }
    if (*low + least >= 0) {
      continue;
    }
    const int j = edges.Count++;
    edges.At[j] = corners[0];
    edges.Step[j] = triangle.RowStep(k);
    edges.Down[j] = std::int64_t{triangle.B[k]} * ZELVisScreenTriangle::SubPixels;
    edges.InverseStep[j] = edges.Step[j] != 0 ? 1.0 / static_cast<double>(edges.Step[j]) : 0.0;
    std::copy(sample, sample + SampleCount, edges.Sample[j]);
    edges.Least[j] = least;
    edges.Most[j] = most;
  }
  for (int s = 0; s < SampleCount && Samples != nullptr; ++s) {
    const ZELVisTileSamples::Position p = ZELVisTileSamples::Positions[s];
    edges.SampleDepth[s] =
        static_cast<float>((triangle.Depth.X * p.X + triangle.Depth.Y * p.Y) / sub);
  }
  return true;
}

template <typename Shader>
void ZELVisTileRasterizer::DrawRows(const ZELVisScreenTriangle& triangle, const Shader& shader) {
  const unsigned int firstY = std::max(triangle.FirstY, Area.Top);
  const unsigned int lastY = std::min(triangle.LastY, Area.Bottom - 1);
  TileEdges edges;
  edges.FirstX = std::max(triangle.FirstX, Area.Left);
  edges.LastX = std::min(triangle.LastX, Area.Right - 1);
  if (firstY > lastY || edges.FirstX > edges.LastX || !FindEdges(triangle, firstY, lastY, edges)) {
    return;
  }
  const std::int64_t width = edges.LastX - edges.FirstX;
  for (unsigned int y = firstY; y <= lastY; ++y, edges.NextRow()) {
    if (Samples != nullptr) {
      FillSampledRow(triangle, shader, y, edges);
      continue;
    }
    std::int64_t first = 0;
    std::int64_t last = width;
    for (int k = 0; k < edges.Count; ++k) {
      NarrowToEdge(edges.At[k], edges.Step[k], edges.InverseStep[k], first, last);
    }
    if (first <= last) {
      FillCentres(triangle, shader, y, static_cast<unsigned int>(edges.FirstX + first),
                  static_cast<unsigned int>(edges.FirstX + last));
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillCentres(const ZELVisScreenTriangle& triangle, const Shader& shader,
                                       unsigned int y, unsigned int first, unsigned int last) {
  std::uint32_t* colorRow = ColorRow(y);
  float* depthRow = DepthRow(y);
  const double rowDepth = triangle.Depth.Origin + triangle.Depth.Y * y;
  const double depthX = triangle.Depth.X;
  if constexpr (Shader::Flat) {
    FillFlat(colorRow + (first - Area.Left), depthRow + (first - Area.Left),
             static_cast<int>(last - first + 1), rowDepth + depthX * first, depthX, shader.Packed);
  } else {
    // The depth test first, then the pixels that pass shaded together.
    constexpr int length = ZELVisTriangleShading::SpanLength;
    ZELVisTriangleShading::Span span;
    float z[length];
    for (unsigned int x = first; x <= last;) {
      const auto chunk = static_cast<int>(std::min<unsigned int>(length, last - x + 1));
      const int count =
          PassDepth(depthRow + (x - Area.Left), rowDepth, depthX, x, chunk, span.X, z);
      x += static_cast<unsigned int>(chunk);
      shader.ShadeSpan(y, count, span);
      for (int k = 0; k < count; ++k) {
        const unsigned int i = span.X[k] - Area.Left;
        std::uint32_t color = 0;
        if (shader.Kept(span, k, colorRow[i], color)) {
          depthRow[i] = Shader::WritesDepth ? z[k] : depthRow[i];
          colorRow[i] = color;
        }
      }
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillSampledRow(const ZELVisScreenTriangle& triangle,
                                          const Shader& shader, unsigned int y,
                                          const TileEdges& edges) {
  // The pixels some sample of which may lie inside, and among them those
  // whose samples all do; the pixels between are an edge's.
  const std::int64_t width = edges.LastX - edges.FirstX;
  std::int64_t outerFirst = 0;
  std::int64_t outerLast = width;
  std::int64_t innerFirst = 0;
  std::int64_t innerLast = width;
  for (int k = 0; k < edges.Count; ++k) {
    NarrowToEdge(edges.At[k] + edges.Most[k], edges.Step[k], edges.InverseStep[k], outerFirst,
                 outerLast);
    NarrowToEdge(edges.At[k] + edges.Least[k], edges.Step[k], edges.InverseStep[k], innerFirst,
                 innerLast);
  }
  if (outerFirst > outerLast) {
    return;
  }
  if (innerFirst > innerLast) {
    FillEdgePixels(triangle, shader, y, edges, outerFirst, outerLast);
    return;
  }
  FillEdgePixels(triangle, shader, y, edges, outerFirst, innerFirst - 1);
  FillEdgePixels(triangle, shader, y, edges, innerLast + 1, outerLast);
  // The inner pixels filled whole, the split ones among them too: their
  // samples replace them when the tile is resolved, and get the fill here.
  const auto first = static_cast<unsigned int>(edges.FirstX + innerFirst);
  const auto last = static_cast<unsigned int>(edges.FirstX + innerLast);
  FillCentres(triangle, shader, y, first, last);
  if (!Samples->RowHasSamples(y)) {
    return;
  }
  for (unsigned int x = Samples->NextSplit(first, last, y); x <= last;
       x = Samples->NextSplit(x + 1, last, y)) {
    FillSamples(triangle, shader, x, y, AllSamples, edges);
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillEdgePixels(const ZELVisScreenTriangle& triangle,
                                          const Shader& shader, unsigned int y,
                                          const TileEdges& edges, std::int64_t first,
                                          std::int64_t last) {
  for (std::int64_t i = first; i <= last; ++i) {
    const unsigned int mask = edges.Coverage(i);
    if (mask != 0) {
      FillSamples(triangle, shader, static_cast<unsigned int>(edges.FirstX + i), y, mask, edges);
    }
  }
}

template <typename Shader>
void ZELVisTileRasterizer::FillSamples(const ZELVisScreenTriangle& triangle, const Shader& shader,
                                       unsigned int x, unsigned int y, unsigned int mask,
                                       const TileEdges& edges) {
  // The covered samples nearer than what they hold; a pixel is split into
  // samples only when one of them is.
  const auto centre = static_cast<float>(triangle.Depth.At(x, y));
  float z[SampleCount];
  for (int s = 0; s < SampleCount; ++s) {
    z[s] = centre + edges.SampleDepth[s];
  }
  unsigned int place = Samples->PlaceOf(x, y);
  if (place == 0) {
    // Split, its samples would all hold the pixel's depth: tested first.
    const float held = DepthRow(y)[x - Area.Left];
    float helds[SampleCount];
    std::fill_n(helds, SampleCount, held);
    mask &= NearerThan(z, helds);
    if (mask == 0) {
      return;
    }
    place = Samples->Split(x, y, ColorRow(y)[x - Area.Left], held);
  } else {
    mask &= NearerThan(z, Samples->Depths(place));
  }
  float* depths = Samples->Depths(place);
  std::uint32_t* colors = Samples->Colors(place);
  typename Shader::Surface surface{};
  if (mask == 0 || !shader.Light(x, y, surface)) {
    return;
  }
  // An opaque surface gives every sample one colour; a blend goes over each
  // sample's own and leaves the depths.
  if constexpr (Shader::WritesDepth) {
    WriteSamples(mask, shader.Over(surface, colors[0]), colors, z, depths);
  } else {
    for (int s = 0; s < SampleCount; ++s) {
      if ((mask >> s & 1U) != 0) {
        colors[s] = shader.Over(surface, colors[s]);
      }
    }
  }
}
