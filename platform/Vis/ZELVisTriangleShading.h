#pragma once
// How the pixels of one set-up triangle of a mesh with attributes get their
// colour. The weights of the mesh triangle's three corners, divided by
// depth, are planes over the screen; divided by the inverse depth at a
// pixel they give the corners' perspective-correct weights there, which mix
// the corners' colours (the mesh's base colour times its vertex colours, in
// linear light), normals (smooth shading with the drawing's light, each
// pixel's normal normalised) and texture coordinates (sampled with their
// derivatives across the screen, so that the texture's level of detail
// follows each pixel's footprint). The material's alpha mode decides what
// the alpha does. A triangle cut by the clipper keeps its mesh triangle's
// corners and gets planes for each piece.
//
//   ZELVisTriangleShading shading;
//   shading.SetCorners(corners);
//   shading.SetPlanes(triangle, weights, inverseDepths);
//   if (shading.Shade(triangle, x, y, color)) { ... }

#include "System/ZELPlatformExport.h"
#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisMaterial.h"
#include "Vis/ZELVisSampler.h"
#include "Vis/ZELVisScreenTriangle.h"

class ZELVisTexture;

class ZEL_PLATFORM_EXPORT ZELVisTriangleShading {
public:
  // What a mesh triangle's corners carry, and how its pixels are lit.
  struct Corners {
    ZELVisLinearColor Colors[3]; // base colour x vertex colour
    float Normals[3][3] = {};    // unit normals turned to the eye's side, when HasNormals
    float U[3] = {};             // texture coordinates, when Texture
    float V[3] = {};
    bool HasNormals = false;
    const ZELVisTexture* Texture = nullptr; // borrowed for the drawing
    ZELVisSampler Sampler;
    ZELVisMaterial::AlphaMode Alpha = ZELVisMaterial::AlphaMode::Opaque;
    float AlphaCutoff = ZELVisMaterial::DefaultAlphaCutoff;
    float ToLight[3] = {0.0F, 0.0F, 1.0F}; // unit vector towards the light
    float Ambient = 0.0F;
    float Diffuse = 0.0F;
    float FaceIntensity = 1.0F; // the light on the face, for a mesh without normals
  };

  void SetCorners(const Corners& corners) { Mesh = corners; }
  [[nodiscard]] const Corners& GetCorners() const { return Mesh; }
  [[nodiscard]] bool Blends() const { return Mesh.Alpha == ZELVisMaterial::AlphaMode::Blend; }

  // The planes for `triangle`, a piece of the mesh triangle whose corner k
  // has weights[k][j] of the mesh triangle's corner j and the inverse
  // depth inverseDepths[k].
  void SetPlanes(const ZELVisScreenTriangle& triangle, const double (&weights)[3][3],
                 const double (&inverseDepths)[3]);

  // The colour at the centre of pixel (x, y) of `triangle`, in linear
  // light with straight alpha (1 unless it blends); false when the alpha
  // mask leaves the pixel out.
  bool Shade(const ZELVisScreenTriangle& triangle, unsigned int x, unsigned int y,
             ZELVisLinearColor& color) const;

  // Pixels of one row shaded together, SpanLength at most: their columns
  // in, and for each its colour as Shade gives it and whether it is kept.
  static constexpr int SpanLength = 64;
  struct Span {
    unsigned int X[SpanLength];
    float Red[SpanLength];
    float Green[SpanLength];
    float Blue[SpanLength];
    float Alpha[SpanLength];
    bool Kept[SpanLength];
  };
  // Shade for the first `count` pixels of `span` in row y, to the same
  // bits, with the texture read for all of them at once.
  void ShadeSpan(const ZELVisScreenTriangle& triangle, unsigned int y, int count, Span& span) const;

  // The planes along one row in floats (the source file has them).
  struct RowPlanes;

private:
  // The planes along row y in floats, for Shade and ShadeSpan alike.
  [[nodiscard]] RowPlanes PlanesOfRow(const ZELVisScreenTriangle& triangle, unsigned int y) const;

  Corners Mesh;
  // The weights of the mesh corners 1 and 2 over depth, and the texture
  // coordinates' differences from corner 0's mixed alike.
  ZELVisScreenTriangle::Plane Weight1{};
  ZELVisScreenTriangle::Plane Weight2{};
  ZELVisScreenTriangle::Plane UPlane{};
  ZELVisScreenTriangle::Plane VPlane{};
  unsigned int Anchor = 0; // the column the row planes are taken at
};
