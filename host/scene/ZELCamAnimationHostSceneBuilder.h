#pragma once
// Builds the viewer's scene from the triangles a reader finds: one mesh per
// part (a material, an object, a colour: the reader's key), the bounds of
// every point, and at the end the ground under the model, the light and sky
// of the built-in scene and the subject that the built-in animation circles.
// Points are given in scene coordinates (z up). Every byte kept is counted in
// the reader's ZELCamAnimationHostSceneMemory, twice for the meshes, which
// the scene copies.
//
//   ZELCamAnimationHostSceneBuilder builder(memory);
//   auto& part = builder.GetPart(materialIndex);
//   builder.AddTriangle(part, {builder.AddVertex(part, a), ...});
//   builder.Finish(loaded, [&](long long key) { return colours[key]; });

#include "ZELCamAnimationHostLoadedScene.h"
#include "ZELCamAnimationHostSceneMemory.h"

#include "Vis/ZELVisMesh.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>

class ZELCamAnimationHostSceneBuilder {
public:
  struct Part {
    ZELVisMesh Mesh;
  };

  // Scenes whose points lie farther from the origin, or closer together
  // than this share of their distance from it, are warned of: the drawing
  // cannot frame them.
  static constexpr double MaxCoordinate = 1e9;
  static constexpr double MinExtent = 1e-9;

  explicit ZELCamAnimationHostSceneBuilder(ZELCamAnimationHostSceneMemory& memory)
      : Memory(memory) {}

  // The part of `key`, new and empty the first time.
  Part& GetPart(long long key);
  // Room in the part for this many more points and triangles, for a reader
  // that knows its counts before it adds them.
  void Reserve(Part& part, std::size_t vertices, std::size_t triangles);
  // A new vertex of the part; its index in the part's mesh.
  unsigned int AddVertex(Part& part, const ZELMathPoint& point);
  void AddTriangle(Part& part, const std::array<unsigned int, 3>& corners);
  // `count` new points, triangles or attribute values at the end of the
  // part's mesh, for a reader that fills them in place (on the thread
  // pool, say); it gives the bounds of the points it fills to
  // IncludeBounds.
  std::span<ZELMathPoint> AddVertices(Part& part, std::size_t count);
  std::span<ZELVisTriangle> AddTriangles(Part& part, std::size_t count);
  std::span<ZELMathDirectionf> AddNormals(Part& part, std::size_t count);
  std::span<ZELMathPoint2Df> AddTextureCoordinates(Part& part, std::size_t count);
  std::span<ZELVisVertexColor> AddVertexColors(Part& part, std::size_t count);
  void IncludeBounds(const std::array<double, 3>& low, const std::array<double, 3>& high);
  // One attribute value for the part's last vertex (ZELVisMesh: a part
  // holds one of each attribute a vertex, or none).
  void AddNormal(Part& part, const ZELMathDirectionf& normal);
  void AddTextureCoordinate(Part& part, const ZELMathPoint2Df& coordinate);
  void AddVertexColor(Part& part, const ZELVisVertexColor& colour);

  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles; }

  // The scene into `loaded`, each part's mesh in the colour `colourOf` gives
  // its key (without one, in the colour the reader set); false when memory
  // ran out or no triangle was added.
  [[nodiscard]] bool Finish(ZELCamAnimationHostLoadedScene& loaded,
                            const std::function<ZELVisColor(long long)>& colourOf);

private:
  [[nodiscard]] std::optional<std::string> CheckBounds() const;
  template <class T> void CountGrowth(const std::vector<T>& values, std::size_t capacity);
  template <class T>
  std::span<T> Extend(const std::vector<T>& values,
                      const std::function<HRESULT(std::span<T>&)>& extend);

  ZELCamAnimationHostSceneMemory& Memory;
  std::map<long long, Part> Parts;
  std::array<double, 3> Low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};
  std::array<double, 3> High{std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest()};
  std::size_t Triangles = 0;
};
