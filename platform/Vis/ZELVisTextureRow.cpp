// ZELVisTexture::SampleRow: eight points at a time with AVX2 for the usual
// sampler, each step the same operation in the same order as Sample's, so
// that both give the same bits; one point at a time otherwise.

#include "Vis/ZELVisTexture.h"

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEL_TEXTURE_EIGHT 1
#endif

namespace {

using Texel = ZELVisTextureLevel::Texel;

// Whether SampleRow may read eight points at a time with this sampler.
bool TakesEightAtOnce(const ZELVisSampler& sampler, const ZELVisTexture& texture) {
  const unsigned int width = texture.GetWidth();
  const unsigned int height = texture.GetHeight();
  return sampler.MagFilter == ZELVisSampler::Filter::Linear &&
         sampler.MinFilter == ZELVisSampler::Filter::Linear &&
         sampler.WrapS == ZELVisSampler::Wrap::Repeat &&
         sampler.WrapT == ZELVisSampler::Wrap::Repeat && (width & (width - 1)) == 0 &&
         (height & (height - 1)) == 0;
}

#if defined(ZEL_TEXTURE_EIGHT)

bool HasAVX2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// What the eight-point reads need of a texture: its texels, where each level
// starts among them, the sides of level 0 and the last level.
struct ZELVisEightSource {
  const Texel* Texels;
  int Offsets[ZELVisTexture::MaxLevelCount];
  int Width;
  int Height;
  int Last;
  ZELVisSampler::MipFilter Mode;
};

// Eight texel coordinates of one axis: the two neighbouring indices and the
// weight of the second, as ZELVisTextureLevel's repeat on a power of two.
struct ZELVisEightTaps {
  __m256i First;
  __m256i Second;
  __m256 Weight;
};

[[gnu::target("avx2")]] ZELVisEightTaps RepeatTaps(__m256 coord, __m256i size) {
  constexpr float limit = 1073741824.0F;
  __m256 x = _mm256_sub_ps(_mm256_mul_ps(coord, _mm256_cvtepi32_ps(size)), _mm256_set1_ps(0.5F));
  x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-limit)), _mm256_set1_ps(limit));
  __m256i whole = _mm256_cvttps_epi32(x);
  // One less where truncation went up (the comparison's mask is -1 there).
  whole = _mm256_add_epi32(
      whole, _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_cvtepi32_ps(whole), _CMP_LT_OQ)));
  const __m256i mask = _mm256_sub_epi32(size, _mm256_set1_epi32(1));
  return {_mm256_and_si256(whole, mask),
          _mm256_and_si256(_mm256_add_epi32(whole, _mm256_set1_epi32(1)), mask),
          _mm256_sub_ps(x, _mm256_cvtepi32_ps(whole))};
}

// The four channels of eight points.
struct ZELVisEight {
  __m256 Channel[4];
};

// Lanes k and k + 4 of the weight of eight points, each four times:
// [w_k w_k w_k w_k | w_k+4 ...], to weigh the texels of points k and k + 4.
[[gnu::target("avx2")]] __m256 PairWeight(__m256 weight, int k) {
  return _mm256_permutevar8x32_ps(weight,
                                  _mm256_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4));
}

// The texels of points k and k + 4 side by side as floats.
[[gnu::target("avx2")]] __m256 PairTexels(const Texel* first, const Texel* second) {
  __m128i both = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
  both = _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(both), reinterpret_cast<const double*>(second)));
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(both));
}

// Bilinear reads of eight points, each on its own level. Each pair of
// points k and k + 4 is weighed in one register, as Sample weighs one
// point's texel in four lanes, in the same order; four such registers
// turned about are the four channels.
[[gnu::target("avx2")]] ZELVisEight Bilinear(const ZELVisEightSource& source, __m256 u, __m256 v,
                                             __m256i level) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i width =
      _mm256_max_epi32(_mm256_srlv_epi32(_mm256_set1_epi32(source.Width), level), one);
  const __m256i height =
      _mm256_max_epi32(_mm256_srlv_epi32(_mm256_set1_epi32(source.Height), level), one);
  const ZELVisEightTaps s = RepeatTaps(u, width);
  const ZELVisEightTaps t = RepeatTaps(v, height);
  const __m256i base = _mm256_i32gather_epi32(source.Offsets, level, 4);
  const __m256i top = _mm256_add_epi32(base, _mm256_mullo_epi32(t.First, width));
  const __m256i bottom = _mm256_add_epi32(base, _mm256_mullo_epi32(t.Second, width));
  alignas(32) int index[4][8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index[0]), _mm256_add_epi32(top, s.First));
  _mm256_store_si256(reinterpret_cast<__m256i*>(index[1]), _mm256_add_epi32(top, s.Second));
  _mm256_store_si256(reinterpret_cast<__m256i*>(index[2]), _mm256_add_epi32(bottom, s.First));
  _mm256_store_si256(reinterpret_cast<__m256i*>(index[3]), _mm256_add_epi32(bottom, s.Second));
  const __m256 scale = _mm256_set1_ps(1.0F / 65535.0F);
  const __m256 unit = _mm256_set1_ps(1.0F);
  const __m256 upper = _mm256_mul_ps(_mm256_sub_ps(unit, t.Weight), scale);
  const __m256 lower = _mm256_mul_ps(t.Weight, scale);
  const __m256 rest = _mm256_sub_ps(unit, s.Weight);
  const __m256 weights[4] = {_mm256_mul_ps(rest, upper), _mm256_mul_ps(s.Weight, upper),
                             _mm256_mul_ps(rest, lower), _mm256_mul_ps(s.Weight, lower)};
  __m256 pairs[4];
  for (int k = 0; k < 4; ++k) {
    __m256 sum = _mm256_setzero_ps();
    for (int corner = 0; corner < 4; ++corner) {
      const __m256 texels =
          PairTexels(source.Texels + index[corner][k], source.Texels + index[corner][k + 4]);
      const __m256 weighed = _mm256_mul_ps(texels, PairWeight(weights[corner], k));
      sum = corner == 0 ? weighed : _mm256_add_ps(sum, weighed);
    }
    pairs[k] = sum;
  }
  // Rows [point k | point k + 4] to columns [channel of points 0-3 | 4-7].
  const __m256 low01 = _mm256_unpacklo_ps(pairs[0], pairs[1]);  // r0 r1 g0 g1
  const __m256 high01 = _mm256_unpackhi_ps(pairs[0], pairs[1]); // b0 b1 a0 a1
  const __m256 low23 = _mm256_unpacklo_ps(pairs[2], pairs[3]);
  const __m256 high23 = _mm256_unpackhi_ps(pairs[2], pairs[3]);
  return {{_mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0)),
           _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2)),
           _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0)),
           _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(3, 2, 3, 2))}};
}

// The level of each point and the weight of the next one, as Sample chooses
// them: level 0 for a magnified point (lod 0 or below, or NaN).
[[gnu::target("avx2")]] void ChooseLevels(const ZELVisEightSource& source, __m256 lod,
                                          __m256i& level, __m256& weight) {
  const __m256 minified = _mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 last = _mm256_set1_ps(static_cast<float>(source.Last));
  weight = _mm256_setzero_ps();
  if (source.Mode == ZELVisSampler::MipFilter::None) {
    level = _mm256_setzero_si256();
  } else if (source.Mode == ZELVisSampler::MipFilter::Nearest) {
    const __m256 above = _mm256_sub_ps(_mm256_min_ps(lod, last), _mm256_set1_ps(0.5F));
    const __m256i truncated = _mm256_cvttps_epi32(above);
    const __m256 up = _mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), above, _CMP_LT_OQ);
    level = _mm256_sub_epi32(truncated, _mm256_castps_si256(up));
  } else {
    const __m256 within = _mm256_and_ps(minified, _mm256_cmp_ps(lod, last, _CMP_LT_OQ));
    const __m256i truncated = _mm256_cvttps_epi32(lod);
    level =
        _mm256_blendv_epi8(_mm256_set1_epi32(source.Last), truncated, _mm256_castps_si256(within));
    weight = _mm256_and_ps(within, _mm256_sub_ps(lod, _mm256_cvtepi32_ps(truncated)));
  }
  level = _mm256_and_si256(level, _mm256_castps_si256(minified));
}

[[gnu::target("avx2")]] void SampleEight(const ZELVisEightSource& source, const float* u,
                                         const float* v, const float* lod,
                                         const ZELVisTexture::Channels& out) {
  const __m256 us = _mm256_loadu_ps(u);
  const __m256 vs = _mm256_loadu_ps(v);
  __m256i level;
  __m256 weight;
  ChooseLevels(source, _mm256_loadu_ps(lod), level, weight);
  ZELVisEight color = Bilinear(source, us, vs, level);
  if (_mm256_movemask_ps(_mm256_cmp_ps(weight, _mm256_setzero_ps(), _CMP_NEQ_OQ)) != 0) {
    const __m256i next = _mm256_min_epi32(_mm256_add_epi32(level, _mm256_set1_epi32(1)),
                                          _mm256_set1_epi32(source.Last));
    const ZELVisEight after = Bilinear(source, us, vs, next);
    for (int k = 0; k < 4; ++k) {
      color.Channel[k] =
          _mm256_add_ps(color.Channel[k],
                        _mm256_mul_ps(_mm256_sub_ps(after.Channel[k], color.Channel[k]), weight));
    }
  }
  _mm256_storeu_ps(out.Red, color.Channel[0]);
  _mm256_storeu_ps(out.Green, color.Channel[1]);
  _mm256_storeu_ps(out.Blue, color.Channel[2]);
  _mm256_storeu_ps(out.Alpha, color.Channel[3]);
}

#endif

} // namespace

void ZELVisTexture::SampleRow(const ZELVisSampler& sampler, const float* u, const float* v,
                              const float* lod, std::size_t count, const Channels& out) const {
  std::size_t i = 0;
#if defined(ZEL_TEXTURE_EIGHT)
  if (count >= 8 && TakesEightAtOnce(sampler, *this) && HasAVX2()) {
    ZELVisEightSource source{Texels,
                             {},
                             static_cast<int>(GetWidth()),
                             static_cast<int>(GetHeight()),
                             static_cast<int>(LevelCount - 1),
                             sampler.MipMode};
    for (unsigned int level = 0; level < LevelCount; ++level) {
      source.Offsets[level] = static_cast<int>(&Levels[level].At(0, 0) - Texels);
    }
    for (; i + 8 <= count; i += 8) {
      SampleEight(source, u + i, v + i, lod + i,
                  {out.Red + i, out.Green + i, out.Blue + i, out.Alpha + i});
    }
  }
#endif
  for (; i < count; ++i) {
    const ZELVisLinearColor color = Sample(sampler, u[i], v[i], lod[i]);
    out.Red[i] = color.Red;
    out.Green[i] = color.Green;
    out.Blue[i] = color.Blue;
    out.Alpha[i] = color.Alpha;
  }
}
