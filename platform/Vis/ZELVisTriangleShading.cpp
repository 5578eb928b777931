#include "Vis/ZELVisTriangleShading.h"

#include "Vis/ZELVisTexture.h"

#include <cmath>

namespace {

ZELVisScreenTriangle::Plane Mix(const ZELVisScreenTriangle::Plane& a, double wa,
                                const ZELVisScreenTriangle::Plane& b, double wb) {
  return {a.Origin * wa + b.Origin * wb, a.X * wa + b.X * wb, a.Y * wa + b.Y * wb};
}

float Clamp01(double v) { return static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v); }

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
  const auto from0 = [](const float (&values)[3], int k) {
    return static_cast<double>(values[k]) - static_cast<double>(values[0]);
  };
  UPlane = Mix(Weight1, from0(Mesh.U, 1), Weight2, from0(Mesh.U, 2));
  VPlane = Mix(Weight1, from0(Mesh.V, 1), Weight2, from0(Mesh.V, 2));
}

ZELVisTriangleShading::PixelWeights
ZELVisTriangleShading::WeightsAt(const ZELVisScreenTriangle& triangle, double x, double y) const {
  // Clamped to the triangle for a centre outside it (a pixel its edge
  // crosses).
  const double depth = 1.0 / triangle.Depth.At(x, y);
  const float w1 = Clamp01(Weight1.At(x, y) * depth);
  const float w2 = Clamp01(Weight2.At(x, y) * depth);
  const float w0 = Clamp01(1.0 - static_cast<double>(w1) - static_cast<double>(w2));
  return {depth, w0, w1, w2};
}

ZELVisLinearColor ZELVisTriangleShading::CornerColor(const PixelWeights& weights) const {
  const float w0 = weights.W0;
  const float w1 = weights.W1;
  const float w2 = weights.W2;
  const ZELVisLinearColor* c = Mesh.Colors;
  return {w0 * c[0].Red + w1 * c[1].Red + w2 * c[2].Red,
          w0 * c[0].Green + w1 * c[1].Green + w2 * c[2].Green,
          w0 * c[0].Blue + w1 * c[1].Blue + w2 * c[2].Blue,
          w0 * c[0].Alpha + w1 * c[1].Alpha + w2 * c[2].Alpha};
}

void ZELVisTriangleShading::TexturePoint(const ZELVisScreenTriangle& triangle, double x, double y,
                                         double depth, float& u, float& v, float& lod) const {
  // u = u0 + U / z over the screen, so du/dx = (U_x - (u - u0) z_x) / z.
  const double du = UPlane.At(x, y) * depth;
  const double dv = VPlane.At(x, y) * depth;
  const ZELVisTexture::Derivatives derivatives{
      static_cast<float>((UPlane.X - du * triangle.Depth.X) * depth),
      static_cast<float>((VPlane.X - dv * triangle.Depth.X) * depth),
      static_cast<float>((UPlane.Y - du * triangle.Depth.Y) * depth),
      static_cast<float>((VPlane.Y - dv * triangle.Depth.Y) * depth)};
  u = Mesh.U[0] + static_cast<float>(du);
  v = Mesh.V[0] + static_cast<float>(dv);
  lod = Mesh.Texture->LevelOfDetail(derivatives);
}

bool ZELVisTriangleShading::Finish(const PixelWeights& weights, ZELVisLinearColor& color) const {
  if (Mesh.Alpha == ZELVisMaterial::AlphaMode::Mask && !(color.Alpha >= Mesh.AlphaCutoff)) {
    return false;
  }
  float intensity = Mesh.FaceIntensity;
  if (Mesh.HasNormals) {
    const float w0 = weights.W0;
    const float w1 = weights.W1;
    const float w2 = weights.W2;
    const float(&n)[3][3] = Mesh.Normals;
    const float nx = w0 * n[0][0] + w1 * n[1][0] + w2 * n[2][0];
    const float ny = w0 * n[0][1] + w1 * n[1][1] + w2 * n[2][1];
    const float nz = w0 * n[0][2] + w1 * n[1][2] + w2 * n[2][2];
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float lambert =
        length > 0.0F
            ? (nx * Mesh.ToLight[0] + ny * Mesh.ToLight[1] + nz * Mesh.ToLight[2]) / length
            : 0.0F;
    intensity = Mesh.Ambient + Mesh.Diffuse * (lambert > 0.0F ? lambert : 0.0F);
    intensity = intensity < 1.0F ? intensity : 1.0F;
  }
  color.Red *= intensity;
  color.Green *= intensity;
  color.Blue *= intensity;
  color.Alpha = Blends() ? color.Alpha : 1.0F;
  return true;
}

bool ZELVisTriangleShading::Shade(const ZELVisScreenTriangle& triangle, unsigned int x,
                                  unsigned int y, ZELVisLinearColor& color) const {
  const double fx = x;
  const double fy = y;
  const PixelWeights weights = WeightsAt(triangle, fx, fy);
  color = CornerColor(weights);
  if (Mesh.Texture != nullptr) {
    float u = 0.0F;
    float v = 0.0F;
    float lod = 0.0F;
    TexturePoint(triangle, fx, fy, weights.Depth, u, v, lod);
    color = color * Mesh.Texture->Sample(Mesh.Sampler, u, v, lod);
  }
  return Finish(weights, color);
}

void ZELVisTriangleShading::ShadeSpan(const ZELVisScreenTriangle& triangle, unsigned int y,
                                      int count, Span& span) const {
  PixelWeights weights[SpanLength];
  const double fy = y;
  for (int i = 0; i < count; ++i) {
    weights[i] = WeightsAt(triangle, span.X[i], fy);
  }
  if (Mesh.Texture != nullptr) {
    float u[SpanLength];
    float v[SpanLength];
    float lod[SpanLength];
    for (int i = 0; i < count; ++i) {
      TexturePoint(triangle, span.X[i], fy, weights[i].Depth, u[i], v[i], lod[i]);
    }
    Mesh.Texture->SampleRow(Mesh.Sampler, u, v, lod, static_cast<std::size_t>(count),
                            {span.Red, span.Green, span.Blue, span.Alpha});
  }
  for (int i = 0; i < count; ++i) {
    ZELVisLinearColor color = CornerColor(weights[i]);
    if (Mesh.Texture != nullptr) {
      color = color * ZELVisLinearColor{span.Red[i], span.Green[i], span.Blue[i], span.Alpha[i]};
    }
    span.Kept[i] = Finish(weights[i], color);
    span.Red[i] = color.Red;
    span.Green[i] = color.Green;
    span.Blue[i] = color.Blue;
    span.Alpha[i] = color.Alpha;
  }
}
