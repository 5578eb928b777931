#pragma once
// A triangle mesh: points in scene coordinates, triangles as triples of
// indices into them, one mesh colour and a material (ZELVisMaterial), and
// optional per-vertex attributes: normals, colours (ZELVisVertexColor) and
// texture coordinates (u, v). A value type; a scene keeps its own copies,
// which share the material's texture. A triangle with an index out of range
// is skipped when drawn.
//
//   ZELVisMesh cube = ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1}, {200, 40, 40});
//   ZELVisMesh loaded;                          // points, normals, triangles...
//   loaded.AddVertex(point); loaded.AddNormal(normal); loaded.AddTriangle(0, 1, 2);
//   loaded.ClassifyShape();                     // once, when it is all there

#include "Math/ZELMathDirectionf.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathPoint2Df.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"
#include "Vis/ZELVisColor.h"
#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisMaterial.h"
#include "Vis/ZELVisVertexColor.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

using ZELVisTriangle = std::array<unsigned int, 3>;

// Attributes. Each attribute is present when it holds exactly one value a
// vertex, and absent otherwise (a drawing then leaves it out): a loader may
// add points and attribute values in any order, or set whole arrays. A mesh
// without attributes draws in its flat mesh colour, as it always has.
//
// Shape. Drawings may leave out the faces turned away from the eye of a
// mesh known to be closed, wound counter-clockwise seen from outside:
// the solids made here are convex too (ConvexSolid), and ClassifyShape
// finds Closed or Open for any other mesh by its edges (a scene classifies
// every mesh it is given). Adding a point or a triangle makes the shape
// Unclassified again. ChooseFaceCulling says what a drawing may leave out.
//
// Building never throws: the adding operations answer E_OUTOFMEMORY and the
// makers give an empty mesh when memory runs out.
class ZEL_PLATFORM_EXPORT ZELVisMesh {
public:
  // Unclassified: not known (built or changed since it was classified);
  // Open: classified, not closed; Closed: every edge shared by exactly two
  // of its faces wound in opposite directions, each connected part wound
  // counter-clockwise seen from outside (it encloses a positive volume);
  // ConvexSolid: a solid made here, closed and convex.
  enum class Shape { Unclassified, Open, Closed, ConvexSolid };
  // Which faces a drawing may leave out.
  enum class FaceCulling { None, BackFaces };

  ZELVisMesh() = default;
  explicit ZELVisMesh(const ZELVisColor& color) : Color(color) {}

  // The new vertex gets index GetVertexCount() - 1.
  HRESULT AddVertex(const ZELMathPoint& point);
  HRESULT AddTriangle(unsigned int first, unsigned int second, unsigned int third);
  // Two triangles: (first, second, third) and (first, third, fourth).
  HRESULT AddQuad(unsigned int first, unsigned int second, unsigned int third, unsigned int fourth);
  // Room for this many points and triangles in all, so that a loader that
  // knows its counts adds them without growing and copying; E_OUTOFMEMORY
  // leaves the points and triangles as they were.
  HRESULT Reserve(std::size_t vertices, std::size_t triangles);
  // Appends `count` points at the origin, or triangles of index 0, and
  // answers them in `added` for a loader that fills them in place (on
  // several threads, say) instead of adding them one at a time;
  // E_OUTOFMEMORY leaves the mesh as it was and `added` empty.
  HRESULT AddVertices(std::size_t count, std::span<ZELMathPoint>& added);
  HRESULT AddTriangles(std::size_t count, std::span<ZELVisTriangle>& added);

  [[nodiscard]] const std::vector<ZELMathPoint>& GetVertices() const { return Vertices; }
  [[nodiscard]] const std::vector<ZELVisTriangle>& GetTriangles() const { return Triangles; }
  [[nodiscard]] std::size_t GetVertexCount() const { return Vertices.size(); }
  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles.size(); }
  [[nodiscard]] bool IsEmpty() const { return Triangles.empty(); }

  // Per-vertex attributes: Add appends one value; Set replaces them all
  // (an empty span removes them) and answers E_INVALIDARG, changing
  // nothing, for a count other than 0 or GetVertexCount(). Both answer
  // E_OUTOFMEMORY when memory runs out. Normals are unit directions of the
  // front side; texture coordinates run 0 to 1 across a texture, v down
  // from its first row.
  HRESULT AddNormal(const ZELMathDirectionf& normal);
  HRESULT AddVertexColor(const ZELVisVertexColor& color);
  HRESULT AddTextureCoordinate(const ZELMathPoint2Df& coordinate);
  // Appends `count` default values to be filled in place, as AddVertices does.
  HRESULT AddNormals(std::size_t count, std::span<ZELMathDirectionf>& added);
  HRESULT AddVertexColors(std::size_t count, std::span<ZELVisVertexColor>& added);
  HRESULT AddTextureCoordinates(std::size_t count, std::span<ZELMathPoint2Df>& added);
  HRESULT SetNormals(std::span<const ZELMathDirectionf> normals);
  HRESULT SetVertexColors(std::span<const ZELVisVertexColor> colors);
  HRESULT SetTextureCoordinates(std::span<const ZELMathPoint2Df> coordinates);
  [[nodiscard]] const std::vector<ZELMathDirectionf>& GetNormals() const { return Normals; }
  [[nodiscard]] const std::vector<ZELVisVertexColor>& GetVertexColors() const {
    return VertexColors;
  }
  [[nodiscard]] const std::vector<ZELMathPoint2Df>& GetTextureCoordinates() const {
    return TextureCoordinates;
  }
  [[nodiscard]] bool HasNormals() const { return IsPerVertex(Normals.size()); }
  [[nodiscard]] bool HasVertexColors() const { return IsPerVertex(VertexColors.size()); }
  [[nodiscard]] bool HasTextureCoordinates() const {
    return IsPerVertex(TextureCoordinates.size());
  }

  [[nodiscard]] Shape GetShape() const { return MeshShape; }
  // A box, pyramid or sphere as made here: seen from outside, its faces
  // turned away from the eye lie behind its other faces.
  [[nodiscard]] bool IsConvexSolid() const { return MeshShape == Shape::ConvexSolid; }
  [[nodiscard]] bool IsClosed() const {
    return MeshShape == Shape::Closed || MeshShape == Shape::ConvexSolid;
  }
  // Finds whether an unclassified mesh is Closed or Open, in time linear in
  // its size; a known shape stays. Points at the same place count as one
  // (a seam of texture coordinates or normals splits no edge); triangles
  // with two corners at one place are left out; an index out of range
  // makes the mesh Open. E_OUTOFMEMORY leaves it Unclassified.
  HRESULT ClassifyShape();
  // The box around the points, set with the shape (empty when unclassified).
  [[nodiscard]] const ZELMathPoint& GetBoxMin() const { return BoxMin; }
  [[nodiscard]] const ZELMathPoint& GetBoxMax() const { return BoxMax; }
  // Whether the eye lies farther than `clipRadius` outside the box (on
  // some axis), so that neither it nor the near plane around it (the part
  // within the view) can be inside the mesh.
  [[nodiscard]] bool IsOutsideBox(const ZELMathPoint& eye, double clipRadius) const;
  // BackFaces for a one-sided material, whatever the eye, and for a closed
  // mesh when IsOutsideBox(eye, clipRadius): its faces turned away from the
  // eye are then hidden by its others. None otherwise: the eye may be
  // inside, or the near plane may cut the mesh open. `clipRadius` is the
  // distance from the eye to the farthest point of the near plane within
  // the view.
  [[nodiscard]] FaceCulling ChooseFaceCulling(const ZELMathPoint& eye, double clipRadius) const;

  [[nodiscard]] const ZELVisColor& GetColor() const { return Color; }
  void SetColor(const ZELVisColor& color) { Color = color; }
  [[nodiscard]] const ZELVisMaterial& GetMaterial() const { return Material; }
  void SetMaterial(const ZELVisMaterial& material) { Material = material; }
  // The mesh colour in linear light times the material's base colour
  // factor: the colour of a vertex before its texture and vertex colour.
  [[nodiscard]] ZELVisLinearColor GetBaseColor() const;

  // A highlighted mesh is one the user has selected: viewers draw it in the
  // selection colour (ZELVisRasterizer::HighlightColor) unless a drawing asks
  // for no highlight.
  [[nodiscard]] bool IsHighlighted() const { return Highlighted; }
  void SetHighlighted(bool highlighted) { Highlighted = highlighted; }

  // Ready-made solids. Boxes are axis-aligned between two opposite corners.
  [[nodiscard]] static ZELVisMesh MakeBox(const ZELMathPoint& minCorner,
                                          const ZELMathPoint& maxCorner, const ZELVisColor& color);
  // A box whose six faces have four points each, with their face normals
  // and texture coordinates running 0 to 1 across each face.
  [[nodiscard]] static ZELVisMesh MakeTexturedBox(const ZELMathPoint& minCorner,
                                                  const ZELMathPoint& maxCorner,
                                                  const ZELVisColor& color);
  // A four-sided pyramid standing on the plane z = baseCentre.z.
  [[nodiscard]] static ZELVisMesh MakePyramid(const ZELMathPoint& baseCentre, double halfSide,
                                              double height, const ZELVisColor& color);
  // A latitude-longitude sphere: `rings` bands (at least 2) of `segments`
  // quads (at least 3).
  [[nodiscard]] static ZELVisMesh MakeSphere(const ZELMathPoint& centre, double radius,
                                             unsigned int rings, unsigned int segments,
                                             const ZELVisColor& color);
  // The same sphere with a normal at each point, for smooth shading, and
  // texture coordinates (u along the longitude, v from north to south).
  [[nodiscard]] static ZELVisMesh MakeSmoothSphere(const ZELMathPoint& centre, double radius,
                                                   unsigned int rings, unsigned int segments,
                                                   const ZELVisColor& color);
  // A planar quadrilateral through four corners given in order around it.
  [[nodiscard]] static ZELVisMesh MakeQuad(const ZELMathPoint& first, const ZELMathPoint& second,
                                           const ZELMathPoint& third, const ZELMathPoint& fourth,
                                           const ZELVisColor& color);

private:
  [[nodiscard]] static ZELVisMesh AsConvexSolid(ZELVisMesh mesh);
  [[nodiscard]] bool IsPerVertex(std::size_t count) const {
    return count != 0 && count == Vertices.size();
  }
  void FitBox();

  std::vector<ZELMathPoint> Vertices;
  std::vector<ZELVisTriangle> Triangles;
  std::vector<ZELMathDirectionf> Normals;
  std::vector<ZELVisVertexColor> VertexColors;
  std::vector<ZELMathPoint2Df> TextureCoordinates;
  ZELVisMaterial Material;
  ZELMathPoint BoxMin;
  ZELMathPoint BoxMax;
  ZELVisColor Color{200, 200, 200};
  bool Highlighted = false;
  Shape MeshShape = Shape::Unclassified;
};
