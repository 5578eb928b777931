#pragma once
// The node hierarchy of a glTF model: each node's parent, checked to be a
// tree (no node its own ancestor, none the child of two parents, every child
// a node of the model), and the transforms glTF gives nodes (a matrix, or a
// translation, rotation and scale), as 4 x 4 column-major matrices.
// glTF is y-up; ToZUp turns a point of it into the scene's z-up axes, as
// (x, y, z) -> (x, -z, y).
//
//   ZELCamAnimationHostGltfNodes nodes;
//   if (auto problem = nodes.Check(model)) ...
//   const auto world = nodes.World(model, node); // the node's own transform and its ancestors'

#include "ZELCamAnimationHostProblem.h"

#include "Math/ZELMathPoint.h"

#include <array>
#include <optional>
#include <vector>

namespace tinygltf {
class Model;
class Node;
} // namespace tinygltf

class ZELCamAnimationHostGltfNodes {
public:
  using Matrix = std::array<double, 16>; // column-major
  using Vector3 = std::array<double, 3>;
  using Quaternion = std::array<double, 4>; // x, y, z, w

  static constexpr Matrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Fills the parents; a problem names the node at fault ("/nodes/4: ...").
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem> Check(const tinygltf::Model& model);
  // The node's parent, or -1 for a root.
  [[nodiscard]] int GetParent(int node) const { return Parents[static_cast<std::size_t>(node)]; }

  [[nodiscard]] static Matrix Multiply(const Matrix& a, const Matrix& b);
  [[nodiscard]] static Matrix Compose(const Vector3& translation, const Quaternion& rotation,
                                      const Vector3& scale);
  // The node's own transform, as the file gives it.
  [[nodiscard]] static Matrix Local(const tinygltf::Node& node);
  // The node's transform in the scene's root: its ancestors' and its own.
  [[nodiscard]] Matrix World(const tinygltf::Model& model, int node) const;
  // A point of the glTF file, moved by `matrix`, in z-up scene axes.
  [[nodiscard]] static ZELMathPoint ToZUp(const Matrix& matrix, double x, double y, double z);
  // The same for a point of three floats, as accessors hold them.
  [[nodiscard]] static ZELMathPoint ToZUp(const Matrix& matrix, const float* point) {
    return ToZUp(matrix, static_cast<double>(point[0]), static_cast<double>(point[1]),
                 static_cast<double>(point[2]));
  }

private:
  std::vector<int> Parents;
};
