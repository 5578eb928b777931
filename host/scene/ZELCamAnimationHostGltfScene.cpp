#include "ZELCamAnimationHostGltfScene.h"

#include "ZELCamAnimationHostGltfAccessors.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfNodes.h"
#include "ZELCamAnimationHostSceneBuilder.h"
#include "ZELCamAnimationHostTinyGltf.h"

#include <cmath>
#include <filesystem>
#include <new>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Loaded = ZELCamAnimationHostLoadedScene;
using Memory = ZELCamAnimationHostSceneMemory;
using Nodes = ZELCamAnimationHostGltfNodes;

// Draws the primitives of the nodes of one scene into the builder.
class Drawing {
public:
  Drawing(const ZELCamAnimationHostGltfFile& file, Memory& memory)
      : Model(file.GetModel()), Accessors(file.GetModel()), Builder(memory) {}

  std::optional<Problem> Run(Loaded& loaded);

private:
  std::optional<Problem> Node(int node, const Nodes::Matrix& world);
  std::optional<Problem> Primitive(const tinygltf::Primitive& primitive, const std::string& part,
                                   const Nodes::Matrix& world);
  std::optional<Problem> Corners(const tinygltf::Primitive& primitive, const std::string& part,
                                 std::size_t vertices);
  [[nodiscard]] ZELVisColor ColourOf(long long material) const;

  const tinygltf::Model& Model;
  ZELCamAnimationHostGltfAccessors Accessors;
  ZELCamAnimationHostSceneBuilder Builder;
  Nodes Hierarchy;
  bool PointsOrLines = false;
  std::vector<float> Positions;
  std::vector<std::uint32_t> Indices;
  std::vector<unsigned int> Local;
};

std::optional<Problem> Drawing::Run(Loaded& loaded) {
  if (auto problem = Hierarchy.Check(Model)) {
    return problem;
  }
  if (Model.scenes.empty()) {
    return Problem{0, "/scenes: the file holds no scene: nothing to draw"};
  }
  if (Model.defaultScene >= static_cast<int>(Model.scenes.size())) {
    return Problem{0, "/scene: the default scene " + std::to_string(Model.defaultScene) +
                          " is not in the file"};
  }
  const auto chosen = static_cast<std::size_t>(std::max(0, Model.defaultScene));
  for (const int root : Model.scenes[chosen].nodes) {
    const std::string part = "/scenes/" + std::to_string(chosen);
    if (root < 0 || static_cast<std::size_t>(root) >= Model.nodes.size()) {
      return Problem{0, part + ": its node " + std::to_string(root) + " is not in the file"};
    }
    if (Hierarchy.GetParent(root) >= 0) {
      return Problem{0, part + ": its node " + std::to_string(root) + " is the child of node " +
                            std::to_string(Hierarchy.GetParent(root)) + ", no root"};
    }
    if (auto problem = Node(root, Nodes::Identity)) {
      return problem;
    }
  }
  if (PointsOrLines) {
    loaded.Warnings.push_back({0, "points and lines are not drawn"});
  }
  if (Builder.GetTriangleCount() == 0) {
    return Problem{0, "/scenes/" + std::to_string(chosen) + ": the scene has no triangle to draw"};
  }
  if (!Builder.Finish(loaded, [this](long long key) { return ColourOf(key); })) {
    return Problem{0, "out of memory"};
  }
  return std::nullopt;
}

// Nodes form a tree (Check), so each is drawn once; a stack of the nodes
// still to draw keeps a deep hierarchy off the call stack.
std::optional<Problem> Drawing::Node(int root, const Nodes::Matrix& parent) {
  std::vector<std::pair<int, Nodes::Matrix>> pending{{root, parent}};
  while (!pending.empty()) {
    const auto [node, above] = pending.back();
    pending.pop_back();
    const tinygltf::Node& at = Model.nodes[static_cast<std::size_t>(node)];
    const Nodes::Matrix world = Nodes::Multiply(above, Nodes::Local(at));
    if (at.mesh >= static_cast<int>(Model.meshes.size())) {
      return Problem{0, "/nodes/" + std::to_string(node) + ": its mesh " +
                            std::to_string(at.mesh) + " is not in the file"};
    }
    if (at.mesh >= 0) {
      const auto& primitives = Model.meshes[static_cast<std::size_t>(at.mesh)].primitives;
      for (std::size_t p = 0; p < primitives.size(); ++p) {
        const std::string part =
            "/meshes/" + std::to_string(at.mesh) + "/primitives/" + std::to_string(p);
        if (auto problem = Primitive(primitives[p], part, world)) {
          return problem;
        }
      }
    }
    for (auto child = at.children.rbegin(); child != at.children.rend(); ++child) {
      pending.emplace_back(*child, world);
    }
  }
  return std::nullopt;
}

std::optional<Problem> Drawing::Primitive(const tinygltf::Primitive& primitive,
                                          const std::string& part, const Nodes::Matrix& world) {
  if (primitive.mode >= TINYGLTF_MODE_POINTS && primitive.mode <= TINYGLTF_MODE_LINE_STRIP) {
    PointsOrLines = true;
    return std::nullopt;
  }
  if (primitive.mode < TINYGLTF_MODE_TRIANGLES || primitive.mode > TINYGLTF_MODE_TRIANGLE_FAN) {
    return Problem{0, part + ": the mode " + std::to_string(primitive.mode) + " is none of glTF's"};
  }
  if (primitive.material >= static_cast<int>(Model.materials.size())) {
    return Problem{0, part + ": its material " + std::to_string(primitive.material) +
                          " is not in the file"};
  }
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end()) {
    return Problem{0, part + ": it has no POSITION"};
  }
  if (auto problem = Accessors.ReadFloats(position->second, 3, Positions)) {
    return problem;
  }
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    if (!std::isfinite(Positions[i])) {
      return Problem{0, ZELCamAnimationHostGltfAccessors::PartName(position->second) +
                            ": the position " + std::to_string(i / 3) + " is not finite"};
    }
  }
  const std::size_t vertices = Positions.size() / 3;
  if (auto problem = Corners(primitive, part, vertices)) {
    return problem;
  }
  auto& mesh = Builder.GetPart(primitive.material);
  Local.resize(vertices);
  for (std::size_t i = 0; i < vertices; ++i) {
    const ZELMathPoint point =
        Nodes::ToZUp(world, Positions[3 * i], Positions[3 * i + 1], Positions[3 * i + 2]);
    if (!std::isfinite(point.GetX()) || !std::isfinite(point.GetY()) || !std::isfinite(point.GetZ())) {
      return Problem{0, part + ": its node's transform puts the position " + std::to_string(i) +
                            " out of finite reach"};
    }
    Local[i] = Builder.AddVertex(mesh, point);
  }
  const std::size_t count = Indices.size();
  const auto corner = [&](std::size_t k) { return Local[Indices[k]]; };
  for (std::size_t k = 0; k + 2 < count; k += primitive.mode == TINYGLTF_MODE_TRIANGLES ? 3 : 1) {
    if (primitive.mode == TINYGLTF_MODE_TRIANGLES) {
      Builder.AddTriangle(mesh, {corner(k), corner(k + 1), corner(k + 2)});
    } else if (primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      // Every other triangle of a strip turns the other way.
      Builder.AddTriangle(mesh, k % 2 == 0 ? std::array{corner(k), corner(k + 1), corner(k + 2)}
                                           : std::array{corner(k + 1), corner(k), corner(k + 2)});
    } else {
      Builder.AddTriangle(mesh, {corner(0), corner(k + 1), corner(k + 2)});
    }
  }
  return std::nullopt;
}

// The primitive's corners, its indices or its vertices in order, each checked.
std::optional<Problem> Drawing::Corners(const tinygltf::Primitive& primitive,
                                        const std::string& part, std::size_t vertices) {
  if (primitive.indices < 0) {
    Indices.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
      Indices[i] = static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  }
  if (auto problem = Accessors.ReadIndices(primitive.indices, Indices)) {
    return problem;
  }
  for (std::size_t k = 0; k < Indices.size(); ++k) {
    if (Indices[k] >= vertices) {
      return Problem{0, ZELCamAnimationHostGltfAccessors::PartName(primitive.indices) + ": index " +
                            std::to_string(Indices[k]) + " (element " + std::to_string(k) +
                            ") beyond the " + std::to_string(vertices) + " vertices of " + part};
    }
  }
  return std::nullopt;
}

ZELVisColor Drawing::ColourOf(long long material) const {
  if (material < 0) {
    return {255, 255, 255}; // glTF's default material
  }
  const auto& factor =
      Model.materials[static_cast<std::size_t>(material)].pbrMetallicRoughness.baseColorFactor;
  const auto byte = [&](std::size_t k) {
    const double value = k < factor.size() && std::isfinite(factor[k]) ? factor[k] : 1.0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
  };
  return {byte(0), byte(1), byte(2)};
}

} // namespace

ZELCamAnimationHostResult<Loaded>
ZELCamAnimationHostGltfScene::Build(const ZELCamAnimationHostGltfFile& file, Memory& memory) {
  try {
    Loaded loaded;
    for (const std::string& warning : file.GetWarnings()) {
      loaded.Warnings.push_back({0, warning});
    }
    if (auto problem = Drawing(file, memory).Run(loaded)) {
      return *problem;
    }
    loaded.Digest = file.GetDigest();
    return loaded;
  } catch (const Memory::Exceeded&) {
    return Problem{0, memory.Describe()};
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Parse(std::string_view bytes,
                                                                      const std::string& folder,
                                                                      std::uint64_t memoryLimit) {
  Memory memory(memoryLimit);
  try {
    auto file = ZELCamAnimationHostGltfFile::Parse(bytes, folder, memory);
    if (!file.IsOk()) {
      return file.GetProblem();
    }
    return Build(file.GetValue(), memory);
  } catch (const Memory::Exceeded&) {
    return Problem{0, memory.Describe()};
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Read(const std::string& path,
                                                                     std::uint64_t memoryLimit) {
  Memory memory(memoryLimit);
  try {
    auto file = ZELCamAnimationHostGltfFile::Read(path, memory);
    if (!file.IsOk()) {
      return file.GetProblem();
    }
    return Build(file.GetValue(), memory);
  } catch (const Memory::Exceeded&) {
    return Problem{0, memory.Describe()};
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}
