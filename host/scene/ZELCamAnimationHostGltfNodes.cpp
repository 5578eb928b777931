/*
 * Turns a glTF model's child lists into one parent per node and works out node transforms from
 * them. Check fills Parents and has to pass first: GetParent and World read that array without
 * testing it, and World's climb to the root ends only because cycles were refused. Multiply,
 * Compose, Local and ToZUp are static and depend on their arguments alone.
 */
#include "ZELCamAnimationHostGltfNodes.h"

#include "ZELCamAnimationHostTinyGltf.h"

#include <string>

// Two passes: the first writes each child's parent and refuses a second one, the second looks for
// cycles. After a problem Parents is only partly filled.
std::optional<ZELCamAnimationHostProblem>
ZELCamAnimationHostGltfNodes::Check(const tinygltf::Model& model) {
  const std::size_t count = model.nodes.size();
  Parents.assign(count, -1);
  for (std::size_t i = 0; i < count; ++i) {
    for (const int child : model.nodes[i].children) {
      const std::string part = "/nodes/" + std::to_string(i);
      if (child < 0 || static_cast<std::size_t>(child) >= count) {
        return ZELCamAnimationHostProblem{0, part + ": its child " + std::to_string(child) +
                                                 " is not in the scene"};
      }
      // A node listed twice, even by the same parent, is caught here: if nodes 0 and 1 both list
      // 2, Parents[2] is already 0 when i is 1.
      if (Parents[static_cast<std::size_t>(child)] >= 0 || static_cast<std::size_t>(child) == i) {
        return ZELCamAnimationHostProblem{
            0, part + ": its child " + std::to_string(child) +
                   " is its own ancestor or has another parent: the nodes are no tree"};
      }
      Parents[static_cast<std::size_t>(child)] = static_cast<int>(i);
    }
  }
  // With one parent each, a cycle is a chain of parents that comes back.
  std::vector<char> state(count, 0); // 0 unseen, 1 on the current chain, 2 leads to a root
  // A walk stops at the first node seen before, so each node joins one chain at most and the whole
  // pass stays linear.
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<int> chain;
    int at = static_cast<int>(i);
    while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
      state[static_cast<std::size_t>(at)] = 1;
      chain.push_back(at);
      at = Parents[static_cast<std::size_t>(at)];
    }
    // Earlier chains are all marked 2 by now, so a 1 can only be this chain met again. Nodes 0 and
    // 1 that list each other give the walk 0, 1, 0.
    if (at >= 0 && state[static_cast<std::size_t>(at)] == 1) {
      return ZELCamAnimationHostProblem{0, "/nodes/" + std::to_string(at) +
                                               ": the node is its own ancestor (a cycle)"};
    }
    for (const int node : chain) {
      state[static_cast<std::size_t>(node)] = 2;
    }
  }
  return std::nullopt;
}

// The product applies b first, then a. Row r of column c lies at c * 4 + r.
ZELCamAnimationHostGltfNodes::Matrix ZELCamAnimationHostGltfNodes::Multiply(const Matrix& a,
                                                                            const Matrix& b) {
  Matrix product{};
  for (std::size_t column = 0; column < 4; ++column) {
    for (std::size_t row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 4; ++k) {
        sum += a[k * 4 + row] * b[column * 4 + k];
      }
      product[column * 4 + row] = sum;
    }
  }
  return product;
}

ZELCamAnimationHostGltfNodes::Matrix
ZELCamAnimationHostGltfNodes::Compose(const Vector3& translation, const Quaternion& rotation,
                                      const Vector3& scale) {
  // The quaternion is not normalised here. A quarter turn about z (z = w = 0.7071) with scale 2
  // gives the first column (0, 2, 0): x turns to y, twice as long.
  const auto [x, y, z, w] = rotation;
  // The rotation of the unit quaternion, its columns scaled: T * R * S.
  return {(1 - 2 * (y * y + z * z)) * scale[0],
          2 * (x * y + z * w) * scale[0],
          2 * (x * z - y * w) * scale[0],
          0,
          2 * (x * y - z * w) * scale[1],
          (1 - 2 * (x * x + z * z)) * scale[1],
          2 * (y * z + x * w) * scale[1],
          0,
          2 * (x * z + y * w) * scale[2],
          2 * (y * z - x * w) * scale[2],
          (1 - 2 * (x * x + y * y)) * scale[2],
          0,
          translation[0],
          translation[1],
          translation[2],
          1};
}

ZELCamAnimationHostGltfNodes::Matrix
ZELCamAnimationHostGltfNodes::Local(const tinygltf::Node& node) {
  // A full matrix wins over translation, rotation and scale; a property of any other length counts
  // as absent.
  if (node.matrix.size() == 16) {
    Matrix matrix{};
    std::copy(node.matrix.begin(), node.matrix.end(), matrix.begin());
    return matrix;
  }
  Vector3 translation{0, 0, 0};
  Quaternion rotation{0, 0, 0, 1};
  Vector3 scale{1, 1, 1};
  if (node.translation.size() == 3) {
    std::copy(node.translation.begin(), node.translation.end(), translation.begin());
  }
  if (node.rotation.size() == 4) {
    std::copy(node.rotation.begin(), node.rotation.end(), rotation.begin());
  }
  if (node.scale.size() == 3) {
    std::copy(node.scale.begin(), node.scale.end(), scale.begin());
  }
  return Compose(translation, rotation, scale);
}

ZELCamAnimationHostGltfNodes::Matrix
ZELCamAnimationHostGltfNodes::World(const tinygltf::Model& model, int node) const {
  Matrix world = Identity;
  // Climbs from the node to its root, each ancestor multiplied on the left, so the node's own
  // transform acts first.
  for (int at = node; at >= 0; at = GetParent(at)) {
    world = Multiply(Local(model.nodes[static_cast<std::size_t>(at)]), world);
  }
  return world;
}

ZELMathPoint ZELCamAnimationHostGltfNodes::ToZUp(const Matrix& m, double x, double y, double z) {
  // The bottom row is taken as 0, 0, 0, 1 and not read. The change of axes is a pure rotation, (0,
  // 1, 0) to (0, 0, 1), so it does not mirror triangles.
  const double u = m[0] * x + m[4] * y + m[8] * z + m[12];
  const double v = m[1] * x + m[5] * y + m[9] * z + m[13];
  const double w = m[2] * x + m[6] * y + m[10] * z + m[14];
  return {u, -w, v}; // y up in the file, z up in the scene
}
