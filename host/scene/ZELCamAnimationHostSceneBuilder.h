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

  ZELCamAnimationHostSceneMemory& Memory;
  std::map<long long, Part> Parts;
  std::array<double, 3> Low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};
  std::array<double, 3> High{std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest()};
  std::size_t Triangles = 0;
};
