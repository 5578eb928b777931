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

float Clamp01(float v) { return v < 0.0F ? 0.0F : v > 1.0F ? 1.0F : v; }

} // namespace

// The planes along one row, in floats: each value at the row's anchor
// column (the triangle's first), worked out in doubles, and its step from
// one pixel to the next. A pixel's value is the anchor's plus the step
// times its distance from it, so that a pixel gets the same bits whether
// shaded alone or in a span, and floats lose nothing to a large origin.
struct ZELVisTriangleShading::RowPlanes {
  unsigned int Anchor;
  float Depth, DepthX, DepthY; // inverse depth
  float Weight1, Weight1X;     // the mesh corners' weights over depth
  float Weight2, Weight2X;
  float U, UX, UY; // u - u0 over depth
  float V, VX, VY;
  float U0, V0;
  float Width, Height; // of the texture, in texels

  // As a signed count, which converts to a float in one instruction.
  [[nodiscard]] float From(unsigned int x) const {
    return static_cast<float>(static_cast<int>(x - Anchor));
  }

  // The mesh corners' perspective-correct weights at a pixel centre and the
  // depth there, clamped to the triangle for a centre outside it (a pixel
  // its edge crosses).
  void Weigh(unsigned int x, float& depth, float& w0, float& w1, float& w2) const {
    const float d = From(x);
    depth = 1.0F / (Depth + DepthX * d);
    w1 = Clamp01((Weight1 + Weight1X * d) * depth);
    w2 = Clamp01((Weight2 + Weight2X * d) * depth);
    w0 = Clamp01(1.0F - w1 - w2);
  }
  // Where the texture is read at a pixel centre, and its level of detail.
  void Place(unsigned int x, float depth, float& u, float& v, float& lod) const {
    // u = u0 + U / z over the screen, so du/dx = (U_x - (u - u0) z_x) / z.
    const float d = From(x);
    const float du = (U + UX * d) * depth;
    const float dv = (V + VX * d) * depth;
    const ZELVisTexture::Derivatives derivatives{
        (UX - du * DepthX) * depth, (VX - dv * DepthX) * depth, (UY - du * DepthY) * depth,
        (VY - dv * DepthY) * depth};
    u = U0 + du;
    v = V0 + dv;
    lod = ZELVisTexture::LevelOfDetail(derivatives, Width, Height);
  }
};

namespace {

using RowPlanes = ZELVisTriangleShading::RowPlanes;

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

ZEL_SPAN_LOOP void WeighSpan(const RowPlanes planes, const unsigned int* x, int count, float* depth,
                             float* w0, float* w1, float* w2) {
  for (int i = 0; i < count; ++i) {
    planes.Weigh(x[i], depth[i], w0[i], w1[i], w2[i]);
  }
}

ZEL_SPAN_LOOP void PlaceSpan(const RowPlanes planes, const unsigned int* x, const float* depth,
                             int count, float* u, float* v, float* lod) {
  for (int i = 0; i < count; ++i) {
    planes.Place(x[i], depth[i], u[i], v[i], lod[i]);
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
  Anchor = triangle.FirstX;
}

namespace {

float ValueAt(const ZELVisScreenTriangle::Plane& plane, double x, double y) {
  return static_cast<float>(plane.At(x, y));
}

} // namespace

ZELVisTriangleShading::RowPlanes
ZELVisTriangleShading::PlanesOfRow(const ZELVisScreenTriangle& triangle, unsigned int y) const {
  const double x = Anchor;
  const double fy = y;
  RowPlanes row{Anchor,
                ValueAt(triangle.Depth, x, fy),
                static_cast<float>(triangle.Depth.X),
                static_cast<float>(triangle.Depth.Y),
                ValueAt(Weight1, x, fy),
                static_cast<float>(Weight1.X),
                ValueAt(Weight2, x, fy),
                static_cast<float>(Weight2.X),
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F,
                0.0F};
  if (Mesh.Texture != nullptr) {
    const ZELVisTextureLevel& level = Mesh.Texture->GetLevel(0);
    row.U = ValueAt(UPlane, x, fy);
    row.UX = static_cast<float>(UPlane.X);
    row.UY = static_cast<float>(UPlane.Y);
    row.V = ValueAt(VPlane, x, fy);
    row.VX = static_cast<float>(VPlane.X);
    row.VY = static_cast<float>(VPlane.Y);
    row.U0 = Mesh.U[0];
    row.V0 = Mesh.V[0];
    row.Width = level.GetFloatWidth();
    row.Height = level.GetFloatHeight();
  }
  return row;
}

bool ZELVisTriangleShading::Shade(const ZELVisScreenTriangle& triangle, unsigned int x,
                                  unsigned int y, ZELVisLinearColor& color) const {
  const RowPlanes row = PlanesOfRow(triangle, y);
  float depth = 0.0F;
  float w0 = 0.0F;
  float w1 = 0.0F;
  float w2 = 0.0F;
  row.Weigh(x, depth, w0, w1, w2);
  color = {1.0F, 1.0F, 1.0F, 1.0F};
  if (Mesh.Texture != nullptr) {
    float u = 0.0F;
    float v = 0.0F;
    float lod = 0.0F;
    row.Place(x, depth, u, v, lod);
    color = Mesh.Texture->Sample(Mesh.Sampler, u, v, lod);
  }
  return Finish(Mesh, w0, w1, w2, Intensity(Mesh, w0, w1, w2), color.Red, color.Green, color.Blue,
                color.Alpha);
}

void ZELVisTriangleShading::ShadeSpan(const ZELVisScreenTriangle& triangle, unsigned int y,
                                      int count, Span& span) const {
  const RowPlanes row = PlanesOfRow(triangle, y);
  float depth[SpanLength];
  float w0[SpanLength];
  float w1[SpanLength];
  float w2[SpanLength];
  WeighSpan(row, span.X, count, depth, w0, w1, w2);
  if (Mesh.Texture != nullptr) {
    float u[SpanLength];
    float v[SpanLength];
    float lod[SpanLength];
    PlaceSpan(row, span.X, depth, count, u, v, lod);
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
