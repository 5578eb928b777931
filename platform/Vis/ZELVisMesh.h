#pragma once
// A triangle mesh of one colour: points in scene coordinates and triangles as
// triples of indices into them. A value type; a scene keeps its own copies.
// Triangles are drawn two-sided, so their winding does not matter; a
// triangle with an index out of range is skipped when drawn. The solids
// made here are known to be convex, which lets a drawing leave out the faces
// turned away from the eye.
//
// Building never throws: the adding operations answer E_OUTOFMEMORY and the
// makers give an empty mesh when memory runs out.
//
//   ZELVisMesh cube = ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1}, {200, 40, 40});

#include "Math/ZELMathPoint.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"
#include "Vis/ZELVisColor.h"

#include <array>
#include <cstddef>
#include <vector>

using ZELVisTriangle = std::array<unsigned int, 3>;

class ZEL_PLATFORM_EXPORT ZELVisMesh {
public:
  ZELVisMesh() = default;
  explicit ZELVisMesh(const ZELVisColor& color) : Color(color) {}

  // The new vertex gets index GetVertexCount() - 1.
  HRESULT AddVertex(const ZELMathPoint& point);
  HRESULT AddTriangle(unsigned int first, unsigned int second, unsigned int third);
  // Two triangles: (first, second, third) and (first, third, fourth).
  HRESULT AddQuad(unsigned int first, unsigned int second, unsigned int third, unsigned int fourth);

  [[nodiscard]] const std::vector<ZELMathPoint>& GetVertices() const { return Vertices; }
  [[nodiscard]] const std::vector<ZELVisTriangle>& GetTriangles() const { return Triangles; }
  [[nodiscard]] std::size_t GetVertexCount() const { return Vertices.size(); }
  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles.size(); }
  [[nodiscard]] bool IsEmpty() const { return Triangles.empty(); }

  // A box, pyramid or sphere as made here: seen from outside, its faces
  // turned away from the eye lie behind its other faces. Adding a point or a
  // triangle makes it a mesh of unknown shape.
  [[nodiscard]] bool IsConvexSolid() const { return ConvexSolid; }

  [[nodiscard]] const ZELVisColor& GetColor() const { return Color; }
  void SetColor(const ZELVisColor& color) { Color = color; }

  // A highlighted mesh is one the user has selected: viewers draw it in the
  // selection colour (ZELVisRasterizer::HighlightColor) unless a drawing asks
  // for no highlight.
  [[nodiscard]] bool IsHighlighted() const { return Highlighted; }
  void SetHighlighted(bool highlighted) { Highlighted = highlighted; }

  // Ready-made solids. Boxes are axis-aligned between two opposite corners.
  [[nodiscard]] static ZELVisMesh MakeBox(const ZELMathPoint& minCorner,
                                          const ZELMathPoint& maxCorner, const ZELVisColor& color);
  // A four-sided pyramid standing on the plane z = baseCentre.z.
  [[nodiscard]] static ZELVisMesh MakePyramid(const ZELMathPoint& baseCentre, double halfSide,
                                              double height, const ZELVisColor& color);
  // A latitude-longitude sphere: `rings` bands (at least 2) of `segments`
  // quads (at least 3).
  [[nodiscard]] static ZELVisMesh MakeSphere(const ZELMathPoint& centre, double radius,
                                             unsigned int rings, unsigned int segments,
                                             const ZELVisColor& color);
  // A planar quadrilateral through four corners given in order around it.
  [[nodiscard]] static ZELVisMesh MakeQuad(const ZELMathPoint& first, const ZELMathPoint& second,
                                           const ZELMathPoint& third, const ZELMathPoint& fourth,
                                           const ZELVisColor& color);

private:
  [[nodiscard]] static ZELVisMesh AsConvexSolid(ZELVisMesh mesh);

  std::vector<ZELMathPoint> Vertices;
  std::vector<ZELVisTriangle> Triangles;
  ZELVisColor Color{200, 200, 200};
  bool Highlighted = false;
  bool ConvexSolid = false;
};
