#include "Vis/ZELVisTriangleShading.h"

#include "Vis/ZELVisTexture.h"

#include "System/ZELSanitizers.h"

#include <algorithm>
#include <cmath>

// The loops over a span vectorise: on x86-64 they are built for the
// baseline and for AVX2 (without fused multiply-adds, so both give the
// same bits as one pixel shaded alone), and the loader picks the one the
// processor runs. Not under the sanitizers: the loader runs the choice
// before their runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ZEL_ANY_SANITIZER)
#define ZEL_SPAN_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ZEL_SPAN_LOOP
#endif

namespace {

using Plane = ZELVisScreenTriangle::Plane;
using Corners = ZELVisTriangleShading::Corners;

ZELVisScreenTriangle::Plane Mix(const ZELVisScreenTriangle::Plane& a, double wa,
                                const ZELVisScreenTriangle::Plane& b, double wb) {
  return {a.Origin * wa + b.Origin * wb, a.X * wa + b.X * wb, a.Y * wa + b.Y * wb};
}

float Clamp01(double v) { return static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v); }

// The mesh corners' perspective-correct weights at a pixel centre and the
// depth there, clamped to the triangle for a centre outside it (a pixel
// its edge crosses).
struct Weights {
  Plane Depth;
  Plane Weight1;
  Plane Weight2;
  void At(double x, double y, double& depth, float& w0, float& w1, float& w2) const {
    depth = 1.0 / Depth.At(x, y);
    w1 = Clamp01(Weight1.At(x, y) * depth);
    w2 = Clamp01(Weight2.At(x, y) * depth);
    w0 = Clamp01(1.0 - static_cast<double>(w1) - static_cast<double>(w2));
  }
};

// Where the texture is read at a pixel centre, and its level of detail.
struct TexturePoints {
  Plane Depth;
  Plane U; // u - u0 over depth
  Plane V;
  float U0;
  float V0;
  float Width; // of the texture, in texels
  float Height;
  void At(double x, double y, double depth, float& u, float& v, float& lod) const {
    // u = u0 + U / z over the screen, so du/dx = (U_x - (u - u0) z_x) / z.
    const double du = U.At(x, y) * depth;
    const double dv = V.At(x, y) * depth;
    const ZELVisTexture::Derivatives derivatives{static_cast<float>((U.X - du * Depth.X) * depth),
                                                 static_cast<float>((V.X - dv * Depth.X) * depth),
                                                 static_cast<float>((U.Y - du * Depth.Y) * depth),
                                                 static_cast<float>((V.Y - dv * Depth.Y) * depth)};
    u = U0 + static_cast<float>(du);
    v = V0 + static_cast<float>(dv);
    lod = ZELVisTexture::LevelOfDetail(derivatives, Width, Height);
  }
};

TexturePoints PointsOf(const ZELVisScreenTriangle& triangle, const Plane& u, const Plane& v,
                       const Corners& mesh) {
  const ZELVisTextureLevel& level = mesh.Texture->GetLevel(0);
  return {triangle.Depth,        u, v, mesh.U[0], mesh.V[0], level.GetFloatWidth(),
          level.GetFloatHeight()};
}

// The light on a pixel from the corners' normals mixed by the weights and
// normalised.
float Lit(const Corners& mesh, float w0, float w1, float w2) {
  const float(&n)[3][3] = mesh.Normals;
  const float nx = w0 * n[0][0] + w1 * n[1][0] + w2 * n[2][0];
  const float ny = w0 * n[0][1] + w1 * n[1][1] + w2 * n[2][1];
  const float nz = w0 * n[0][2] + w1 * n[1][2] + w2 * n[2][2];
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float lambert =
      length > 0.0F ? (nx * mesh.ToLight[0] + ny * mesh.ToLight[1] + nz * mesh.ToLight[2]) / length
                    : 0.0F;
  const float intensity = mesh.Ambient + mesh.Diffuse * (lambert > 0.0F ? lambert : 0.0F);
  return intensity < 1.0F ? intensity : 1.0F;
}

float Intensity(const Corners& mesh, float w0, float w1, float w2) {
  return mesh.HasNormals ? Lit(mesh, w0, w1, w2) : mesh.FaceIntensity;
}

// The corners' colour mixed by the weights (times the texel, r g b a in
// and out), then the mask, the light's intensity and the alpha; false when masked out.
bool Finish(const Corners& mesh, float w0, float w1, float w2, float intensity, float& r, float& g,
            float& b, float& a) {
  const ZELVisLinearColor* c = mesh.Colors;
  r *= w0 * c[0].Red + w1 * c[1].Red + w2 * c[2].Red;
  g *= w0 * c[0].Green + w1 * c[1].Green + w2 * c[2].Green;
  b *= w0 * c[0].Blue + w1 * c[1].Blue + w2 * c[2].Blue;
  a *= w0 * c[0].Alpha + w1 * c[1].Alpha + w2 * c[2].Alpha;
  const bool kept = mesh.Alpha != ZELVisMaterial::AlphaMode::Mask || a >= mesh.AlphaCutoff;
  r *= intensity;
  g *= intensity;
  b *= intensity;
  a = mesh.Alpha == ZELVisMaterial::AlphaMode::Blend ? a : 1.0F;
  return kept;
}

ZEL_SPAN_LOOP void WeighSpan(const Weights planes, double y, const unsigned int* x, int count,
                             double* depth, float* w0, float* w1, float* w2) {
  for (int i = 0; i < count; ++i) {
    planes.At(x[i], y, depth[i], w0[i], w1[i], w2[i]);
  }
}

ZEL_SPAN_LOOP void PlaceSpan(const TexturePoints planes, double y, const unsigned int* x,
                             const double* depth, int count, float* u, float* v, float* lod) {
  for (int i = 0; i < count; ++i) {
    planes.At(x[i], y, depth[i], u[i], v[i], lod[i]);
  }
}

ZEL_SPAN_LOOP void LightSpan(const Corners mesh, const float* w0, const float* w1, const float* w2,
                             int count, float* intensity) {
  if (!mesh.HasNormals) {
    std::fill_n(intensity, count, mesh.FaceIntensity);
    return;
  }
  for (int i = 0; i < count; ++i) {
    intensity[i] = Lit(mesh, w0[i], w1[i], w2[i]);
  }
}

ZEL_SPAN_LOOP void FinishSpan(const Corners mesh, const float* w0, const float* w1, const float* w2,
                              const float* intensity, int count,
                              ZELVisTriangleShading::Span& span) {
  for (int i = 0; i < count; ++i) {
    span.Kept[i] = Finish(mesh, w0[i], w1[i], w2[i], intensity[i], span.Red[i], span.Green[i],
                          span.Blue[i], span.Alpha[i]);
  }
}

} // namespace

void ZELVisTriangleShading::SetPlanes(const ZELVisScreenTriangle& triangle,
                                      const double (&weights)[3][3],
                                      const double (&inverseDepths)[3]) {
  const auto over = [&](int j) {
    return triangle.PlaneThrough(weights[0][j] * inverseDepths[0], weights[1][j] * inverseDepths[1],
                                 weights[2][j] * inverseDepths[2]);
  };
  Weight1 = over(1);
  Weight2 = over(2);
  const auto from0 = [](const float(&values)[3], int k) {
    return static_cast<double>(values[k]) - static_cast<double>(values[0]);
  };
  UPlane = Mix(Weight1, from0(Mesh.U, 1), Weight2, from0(Mesh.U, 2));
  VPlane = Mix(Weight1, from0(Mesh.V, 1), Weight2, from0(Mesh.V, 2));
}

bool ZELVisTriangleShading::Shade(const ZELVisScreenTriangle& triangle, unsigned int x,
                                  unsigned int y, ZELVisLinearColor& color) const {
  const double fx = x;
  const double fy = y;
  double depth = 0.0;
  float w0 = 0.0F;
  float w1 = 0.0F;
  float w2 = 0.0F;
  Weights{triangle.Depth, Weight1, Weight2}.At(fx, fy, depth, w0, w1, w2);
  color = {1.0F, 1.0F, 1.0F, 1.0F};
  if (Mesh.Texture != nullptr) {
    float u = 0.0F;
    float v = 0.0F;
    float lod = 0.0F;
    PointsOf(triangle, UPlane, VPlane, Mesh).At(fx, fy, depth, u, v, lod);
    color = Mesh.Texture->Sample(Mesh.Sampler, u, v, lod);
  }
  return Finish(Mesh, w0, w1, w2, Intensity(Mesh, w0, w1, w2), color.Red, color.Green, color.Blue,
                color.Alpha);
}

void ZELVisTriangleShading::ShadeSpan(const ZELVisScreenTriangle& triangle, unsigned int y,
                                      int count, Span& span) const {
  double depth[SpanLength];
  float w0[SpanLength];
  float w1[SpanLength];
  float w2[SpanLength];
  const double fy = y;
  WeighSpan({triangle.Depth, Weight1, Weight2}, fy, span.X, count, depth, w0, w1, w2);
  if (Mesh.Texture != nullptr) {
    float u[SpanLength];
    float v[SpanLength];
    float lod[SpanLength];
    PlaceSpan(PointsOf(triangle, UPlane, VPlane, Mesh), fy, span.X, depth, count, u, v, lod);
    Mesh.Texture->SampleRow(Mesh.Sampler, u, v, lod, static_cast<std::size_t>(count),
                            {span.Red, span.Green, span.Blue, span.Alpha});
  } else {
    std::fill_n(span.Red, count, 1.0F);
    std::fill_n(span.Green, count, 1.0F);
    std::fill_n(span.Blue, count, 1.0F);
    std::fill_n(span.Alpha, count, 1.0F);
  }
  float intensity[SpanLength];
  LightSpan(Mesh, w0, w1, w2, count, intensity);
  FinishSpan(Mesh, w0, w1, w2, intensity, count, span);
}
