/*
 * Builds a viewer scene from the triangles of a glTF file. Read and Parse hand the drawing to the
 * file reader as a callback, so that it runs beside the digest; Build draws a file that is already
 * read. In each case Draw runs a Drawing, which walks the chosen scene's node tree, reads and
 * checks one primitive at a time into its members, and appends the result to a builder part shared
 * by primitives of like material and attributes. Finish then turns the builder into the scene and
 * adds the digest, which is why it has to come after the reader returns. Loops over elements run
 * on the thread pool, and the first faulty element is reported whatever the order of the threads.
 */
#include "ZELCamAnimationHostGltfScene.h"

#include "ZELCamAnimationHostGltfAccessors.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfNodes.h"
#include "ZELCamAnimationHostSceneBuilder.h"
#include "ZELCamAnimationHostTinyGltf.h"

#include "System/ZELThreadPool.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisTexture.h"
#include "Vis/ZELVisTextureLevel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Loaded = ZELCamAnimationHostLoadedScene;
using Memory = ZELCamAnimationHostSceneMemory;
using Nodes = ZELCamAnimationHostGltfNodes;

// How a primitive's triangles go round: as the file writes them, or the
// other way (under a mirroring node).
enum class Winding { AsWritten, Reversed };

// Draws the primitives of the nodes of one scene into the builder.
class Drawing {
public:
  // Keeps references to the file and its model, so the file has to outlive the Drawing. The
  // builder can be moved out and used after both are gone.
  Drawing(const ZELCamAnimationHostGltfFile& file, Memory& memory)
      : File(file), Model(file.GetModel()), Accessors(file.GetModel()), Builder(memory),
        SceneMemory(memory) {}

  // Draws the scene's primitives into the builder; its warnings go to `loaded`.
  std::optional<Problem> Run(Loaded& loaded);
  // The builder, all drawn: the file is no longer needed to finish the scene.
  ZELCamAnimationHostSceneBuilder TakeBuilder() { return std::move(Builder); }

private:
  std::optional<Problem> Node(int node, const Nodes::Matrix& world);
  std::optional<Problem> Primitive(const tinygltf::Primitive& primitive, const std::string& part,
                                   const Nodes::Matrix& world);
  std::optional<Problem> Corners(const tinygltf::Primitive& primitive, const std::string& part,
                                 std::size_t vertices);
  std::optional<Problem> AddVertices(ZELCamAnimationHostSceneBuilder::Part& mesh,
                                     const std::string& part, const Nodes::Matrix& world,
                                     std::size_t vertices);
  void AddTriangles(ZELCamAnimationHostSceneBuilder::Part& mesh, int mode, Winding winding,
                    unsigned int first);
  // The vertex attributes a primitive has, read: normals, texture
  // coordinates, colours, each empty when it has none.
  std::optional<Problem> ReadPositions(int accessor);
  std::optional<Problem> ReadAttributes(const tinygltf::Primitive& primitive, std::size_t vertices);
  void AddAttributes(ZELCamAnimationHostSceneBuilder::Part& part, const Nodes::Matrix& normals,
                     std::size_t vertices);
  // Fills `material` and `colour` for a material index that Primitive has checked; a negative
  // index leaves both as they came.
  std::optional<Problem> MaterialOf(int index, ZELVisMaterial& material, ZELVisColor& colour);
  std::optional<Problem> TextureOf(int index, ZELVisMaterial& material);

  const ZELCamAnimationHostGltfFile& File;
  const tinygltf::Model& Model;
  ZELCamAnimationHostGltfAccessors Accessors;
  ZELCamAnimationHostSceneBuilder Builder;
  // Filled by Check at the start of Run, before any parent is asked for.
  Nodes Hierarchy;
  // Noted for the whole scene, so that many skipped primitives give one warning.
  bool PointsOrLines = false;
  // The primitive's accessors, read in place where their buffers allow.
  ZELCamAnimationHostGltfAccessors::Elements<float> PositionValues;
  // These members are reused from primitive to primitive. Corners may fill IndexValues itself, its
  // Values then looking into its own Copy.
  ZELCamAnimationHostGltfAccessors::Elements<std::uint32_t> IndexValues;
  ZELCamAnimationHostGltfAccessors::Elements<float> NormalValues;
  ZELCamAnimationHostGltfAccessors::Elements<float> CoordinateValues;
  ZELCamAnimationHostGltfAccessors::Elements<float> ColourValues;
  // The values read of the current primitive's accessors.
  [[nodiscard]] std::span<const float> Positions() const { return PositionValues.Values; }
  [[nodiscard]] std::span<const std::uint32_t> Indices() const { return IndexValues.Values; }
  [[nodiscard]] std::span<const float> Normals() const { return NormalValues.Values; }
  [[nodiscard]] std::span<const float> Coordinates() const { return CoordinateValues.Values; }
  [[nodiscard]] std::span<const float> Colours() const { return ColourValues.Values; }
  // Floats per colour, 3 or 4, set by ReadAttributes when the primitive has COLOR_0. A stale value
  // does no harm: AddAttributes uses it only when there are colours.
  int ColourComponents = 4;
  Memory& SceneMemory;
  // Sized on the first use of a texture; a place stays null until a material needs that image.
  std::vector<ZELRefPtr<ZELVisTexture>> Textures; // by image, made once
};

// The matrix that turns normals as `world` turns points: the cofactors of
// its 3 x 3 part, which are its inverse transposed times its determinant,
// signed so that they keep the front side.
Nodes::Matrix NormalMatrix(const Nodes::Matrix& m) {
  const auto at = [&](int row, int column) {
    return m[static_cast<std::size_t>(column * 4 + row)];
  };
  // The translation stays zero, so ToZUp can turn a normal with this matrix without moving it.
  Nodes::Matrix cofactors = Nodes::Identity;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Taking the next two rows and columns in a circle gives each cofactor its sign without a
      // separate factor. For a scale of (2, 1, 1) the diagonal becomes (1, 2, 2): the normal (1,
      // 1, 0) turns to (1, 2, 0), still at right angles to the surface direction (1, -1, 0), which
      // became (2, -1, 0). Nothing is divided, so a flattening transform raises no error here.
      const int r1 = (row + 1) % 3;
      const int r2 = (row + 2) % 3;
      const int c1 = (column + 1) % 3;
      const int c2 = (column + 2) % 3;
      cofactors[static_cast<std::size_t>(column * 4 + row)] =
          at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
    }
  }
  const double determinant =
      at(0, 0) * cofactors[0] + at(0, 1) * cofactors[4] + at(0, 2) * cofactors[8];
  // For a scale of (-1, 1, 1) the cofactors are (1, -1, -1); negated they are (-1, 1, 1), so a
  // normal along y keeps its direction and one along x is mirrored with the surface.
  if (determinant < 0.0) {
    for (std::size_t k = 0; k < 12; ++k) {
      cofactors[k] = -cofactors[k];
    }
  }
  return cofactors;
}

// True when the 3 x 3 part has a negative determinant. A scale of (-1, 1, 1) mirrors; (-1, -1, 1)
// is a half turn and does not. A flattening transform, with determinant 0, counts as not
// mirroring.
bool Mirrors(const Nodes::Matrix& m) {
  const double determinant = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                             m[4] * (m[1] * m[10] - m[9] * m[2]) +
                             m[8] * (m[1] * m[6] - m[5] * m[2]);
  return determinant < 0.0;
}

// Elements go to the pool's threads in pieces of this many: a piece
// outweighs handing it out, and a million elements keep every thread busy.
constexpr std::size_t PieceSize = std::size_t{1} << 14U;

// Calls work(from, to) for consecutive pieces of [0, count) on the pool,
// and answers the first element that work finds at fault (its answer, or
// `count` for none), as a loop from the start would.
template <typename Work> std::size_t FirstFault(std::size_t count, const Work& work) {
  // One slot for each piece, so threads never write the same one: 40000 elements make 3 slots, for
  // the pieces from 0, 16384 and 32768. `work` has to answer `count`, not `to`, for a piece
  // without fault. A count of 0 makes no slot and answers 0, which also reads as no fault.
  std::vector<std::size_t> faults((count + PieceSize - 1) / PieceSize, count);
  ZELThreadPool::GetPool().RunPieces(count, PieceSize, [&](std::size_t from, std::size_t to) {
    faults[from / PieceSize] = work(from, to);
  });
  // Slots lie in element order, so the lowest fault wins even if a later piece finished first.
  const auto fault = std::find_if(faults.begin(), faults.end(),
                                  [count](std::size_t first) { return first != count; });
  return fault == faults.end() ? count : *fault;
}

// The triangles `corners` corners make in a primitive of `mode`: a list's
// three each, a strip's or a fan's one after the first two.
std::size_t TriangleCount(int mode, std::size_t corners) {
  // Seven corners make 2 triangles in a list, the last corner left over, and 5 in a strip or fan.
  // The test for more than 2 keeps the unsigned subtraction from wrapping.
  return mode == TINYGLTF_MODE_TRIANGLES ? corners / 3 : corners > 2 ? corners - 2 : 0;
}

// A value that is neither of the two named, an unset one included, repeats, as glTF's default
// does.
ZELVisSampler::Wrap WrapOf(int mode) {
  return mode == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE     ? ZELVisSampler::Wrap::ClampToEdge
         : mode == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT ? ZELVisSampler::Wrap::MirroredRepeat
                                                         : ZELVisSampler::Wrap::Repeat;
}

ZELVisSampler SamplerOf(const tinygltf::Sampler& given) {
  ZELVisSampler sampler;
  sampler.WrapS = WrapOf(given.wrapS);
  sampler.WrapT = WrapOf(given.wrapT);
  sampler.MagFilter = given.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST
                          ? ZELVisSampler::Filter::Nearest
                          : ZELVisSampler::Filter::Linear;
  // The one glTF number holds two choices: the filter within a level and the filter between
  // levels. NEAREST_MIPMAP_LINEAR gives Nearest within and Linear between. An unset or unknown
  // number ends as Linear for both.
  const int min = given.minFilter;
  const bool nearest = min == TINYGLTF_TEXTURE_FILTER_NEAREST ||
                       min == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST ||
                       min == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR;
  sampler.MinFilter = nearest ? ZELVisSampler::Filter::Nearest : ZELVisSampler::Filter::Linear;
  sampler.MipMode = min == TINYGLTF_TEXTURE_FILTER_NEAREST || min == TINYGLTF_TEXTURE_FILTER_LINEAR
                        ? ZELVisSampler::MipFilter::None
                    : min == TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST ||
                            min == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST
                        ? ZELVisSampler::MipFilter::Nearest
                        : ZELVisSampler::MipFilter::Linear;
  return sampler;
}

// Checks the hierarchy first, because Node follows children without testing their indices and
// relies on there being no cycle.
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
  // tinygltf leaves the default scene at -1 when the file names none; the first scene is then
  // drawn.
  const auto chosen = static_cast<std::size_t>(std::max(0, Model.defaultScene));
  for (const int root : Model.scenes[chosen].nodes) {
    const std::string part = "/scenes/" + std::to_string(chosen);
    if (root < 0 || static_cast<std::size_t>(root) >= Model.nodes.size()) {
      return Problem{0, part + ": its node " + std::to_string(root) + " is not in the file"};
    }
    // A node with a parent would be drawn here without its parent's transform, so it is refused as
    // a root.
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
  // Skipped points and lines alone give only a warning, but a scene with nothing else ends here as
  // a problem.
  if (Builder.GetTriangleCount() == 0) {
    return Problem{0, "/scenes/" + std::to_string(chosen) + ": the scene has no triangle to draw"};
  }
  return std::nullopt;
}

// Nodes form a tree (Check), so each is drawn once; a stack of the nodes
// still to draw keeps a deep hierarchy off the call stack.
std::optional<Problem> Drawing::Node(int root, const Nodes::Matrix& parent) {
  std::vector<std::pair<int, Nodes::Matrix>> pending{{root, parent}};
  while (!pending.empty()) {
    // Copied out, not referenced: pop_back destroys the entry, and the pushes below may move the
    // rest.
    const auto [node, above] = pending.back();
    pending.pop_back();
    const tinygltf::Node& at = Model.nodes[static_cast<std::size_t>(node)];
    // The transform above goes on the left, so the node's own acts first, the same order as in
    // Nodes::World.
    const Nodes::Matrix world = Nodes::Multiply(above, Nodes::Local(at));
    if (at.mesh >= static_cast<int>(Model.meshes.size())) {
      return Problem{0, "/nodes/" + std::to_string(node) + ": its mesh " + std::to_string(at.mesh) +
                            " is not in the file"};
    }
    // A negative mesh index means the node has none; its children are still drawn.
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
    // Pushed last to first, so the first child is popped next and nodes are drawn in the file's
    // order: for children 5 and 6, 6 is pushed, then 5, and 5 is drawn with all below it before 6.
    for (auto child = at.children.rbegin(); child != at.children.rend(); ++child) {
      pending.emplace_back(*child, world);
    }
  }
  return std::nullopt;
}

// Reads and checks positions, corners and attributes before touching the builder. Positions come
// first because their number is what the indices and the other attributes are checked against.
std::optional<Problem> Drawing::Primitive(const tinygltf::Primitive& primitive,
                                          const std::string& part, const Nodes::Matrix& world) {
  if (primitive.mode >= TINYGLTF_MODE_POINTS && primitive.mode <= TINYGLTF_MODE_LINE_STRIP) {
    PointsOrLines = true;
    return std::nullopt;
  }
  if (primitive.mode < TINYGLTF_MODE_TRIANGLES || primitive.mode > TINYGLTF_MODE_TRIANGLE_FAN) {
    return Problem{0, part + ": the mode " + std::to_string(primitive.mode) + " is none of glTF's"};
  }
  // Checked once here: ReadAttributes and MaterialOf index the materials without a further test. A
  // negative index passes and means no material.
  if (primitive.material >= static_cast<int>(Model.materials.size())) {
    return Problem{0, part + ": its material " + std::to_string(primitive.material) +
                          " is not in the file"};
  }
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end()) {
    return Problem{0, part + ": it has no POSITION"};
  }
  if (auto problem = ReadPositions(position->second)) {
    return problem;
  }
  const std::size_t vertices = Positions().size() / 3;
  if (auto problem = Corners(primitive, part, vertices)) {
    return problem;
  }
  if (auto problem = ReadAttributes(primitive, vertices)) {
    return problem;
  }
  ZELVisMaterial material;
  ZELVisColor colour{255, 255, 255};
  if (auto problem = MaterialOf(primitive.material, material, colour)) {
    return problem;
  }
  // A part per material and set of attributes: a mesh has each attribute
  // for every vertex or for none.
  const long long key = (primitive.material + 1LL) * 8 + (Normals().empty() ? 0 : 1) +
                        (Coordinates().empty() ? 0 : 2) + (Colours().empty() ? 0 : 4);
  // The key holds the material above three yes-or-no bits: material 2 with normals and texture
  // coordinates gives 3 * 8 + 1 + 2 = 27. No material, -1, takes the keys 0 to 7.
  auto& mesh = Builder.GetPart(key);
  mesh.Mesh.SetMaterial(material);
  mesh.Mesh.SetColor(colour);
  const std::size_t corners = Indices().size();
  Builder.Reserve(mesh, vertices, TriangleCount(primitive.mode, corners));
  // Taken before AddVertices makes the part longer. The file counts each primitive's vertices from
  // 0, so if the part holds 100 already, index 5 becomes 105.
  const auto first = static_cast<unsigned int>(mesh.Mesh.GetVertexCount());
  if (auto problem = AddVertices(mesh, part, world, vertices)) {
    return problem;
  }
  AddTriangles(mesh, primitive.mode, Mirrors(world) ? Winding::Reversed : Winding::AsWritten,
               first);
  return std::nullopt;
}

// The primitive's positions, each of them finite.
std::optional<Problem> Drawing::ReadPositions(int accessor) {
  // Three floats for each position, so Positions().size() / 3 is the vertex count.
  if (auto problem = Accessors.ReadFloats(accessor, 3, PositionValues)) {
    return problem;
  }
  // Runs over single floats, so a piece may begin in the middle of a position.
  const std::size_t notFinite =
      FirstFault(Positions().size(), [&](std::size_t from, std::size_t to) {
        const auto found = std::find_if(Positions().begin() + static_cast<std::ptrdiff_t>(from),
                                        Positions().begin() + static_cast<std::ptrdiff_t>(to),
                                        [](float value) { return !std::isfinite(value); });
        return found == Positions().begin() + static_cast<std::ptrdiff_t>(to)
                   ? Positions().size()
                   : static_cast<std::size_t>(found - Positions().begin());
      });
  // The fault is the number of a float; divided by 3 it names the position: float 7 belongs to
  // position 2.
  if (notFinite != Positions().size()) {
    return Problem{0, ZELCamAnimationHostGltfAccessors::PartName(accessor) + ": the position " +
                          std::to_string(notFinite / 3) + " is not finite"};
  }
  return std::nullopt;
}

// The points in scene coordinates, filled in place on the pool, each piece
// with its bounds.
std::optional<Problem> Drawing::AddVertices(ZELCamAnimationHostSceneBuilder::Part& mesh,
                                            const std::string& part, const Nodes::Matrix& world,
                                            std::size_t vertices) {
  // The builder makes the room first; each thread then writes only the points of its own piece.
  const std::span<ZELMathPoint> points = Builder.AddVertices(mesh, vertices);
  struct Bounds {
    // Starts inside out, the lowest corner at the largest double and the highest at the smallest,
    // so the first point sets both.
    std::array<double, 3> Low{std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max()};
    std::array<double, 3> High{std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::lowest()};
  };
  std::vector<Bounds> bounds((vertices + PieceSize - 1) / PieceSize);
  const std::size_t outOfReach = FirstFault(vertices, [&](std::size_t from, std::size_t to) {
    Bounds box; // written to its place once: neighbouring pieces share a cache line
    for (std::size_t i = from; i < to; ++i) {
      const ZELMathPoint point = Nodes::ToZUp(world, &Positions()[3 * i]);
      const std::array<double, 3> at{point.GetX(), point.GetY(), point.GetZ()};
      // Finite positions can still overflow in the transform: 1e30 under a scale of 1e300 exceeds
      // a double. A piece that stops here leaves its bounds unwritten, and the problem is returned
      // before they would be read.
      if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2])) {
        return i;
      }
      points[i] = point;
      for (std::size_t axis = 0; axis < 3; ++axis) {
        box.Low[axis] = std::min(box.Low[axis], at[axis]);
        box.High[axis] = std::max(box.High[axis], at[axis]);
      }
    }
    bounds[from / PieceSize] = box;
    return vertices;
  });
  if (outOfReach != vertices) {
    return Problem{0, part + ": its node's transform puts the position " +
                          std::to_string(outOfReach) + " out of finite reach"};
  }
  // Merged on the calling thread after the pieces are done, so the builder needs no lock for it.
  for (const Bounds& box : bounds) {
    Builder.IncludeBounds(box.Low, box.High);
  }
  AddAttributes(mesh, NormalMatrix(world), vertices);
  return std::nullopt;
}

// The triangles, filled in place on the pool, their corners numbered from
// the part's vertex `first`. A mirroring transform turns the faces over:
// their corners go the other way round.
void Drawing::AddTriangles(ZELCamAnimationHostSceneBuilder::Part& mesh, int mode, Winding winding,
                           unsigned int first) {
  // Corners that do not fill a last triangle of a list are left out by TriangleCount.
  const std::size_t count = Indices().size();
  const std::size_t triangles = TriangleCount(mode, count);
  const std::span<ZELVisTriangle> added = Builder.AddTriangles(mesh, triangles);
  // Gives the places in Indices() of triangle k's three corners, worked out from k alone, so that
  // pieces can start anywhere.
  const auto corners = [&](std::size_t k) -> std::array<std::size_t, 3> {
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      return {3 * k, 3 * k + 1, 3 * k + 2};
    }
    // Five corners give (0, 1, 2), (2, 1, 3) and (2, 3, 4): the middle one has its first two
    // swapped, so that all three face the same way.
    if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      // Every other triangle of a strip turns the other way.
      return k % 2 == 0 ? std::array{k, k + 1, k + 2} : std::array{k + 1, k, k + 2};
    }
    // All triangles of a fan share corner 0: triangle 1 is (0, 2, 3).
    return {0, k + 1, k + 2};
  };
  ZELThreadPool::GetPool().RunPieces(triangles, PieceSize, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const auto [a, b, c] = corners(k);
      // Corners has refused indices at or beyond the primitive's vertex count, so adding `first`
      // stays within the vertices just added.
      const unsigned int ia = first + Indices()[a];
      const unsigned int ib = first + Indices()[b];
      const unsigned int ic = first + Indices()[c];
      // Reversed swaps the last two corners: (0, 1, 2) becomes (0, 2, 1).
      added[k] =
          winding == Winding::Reversed ? ZELVisTriangle{ia, ic, ib} : ZELVisTriangle{ia, ib, ic};
    }
  });
}

std::optional<Problem> Drawing::ReadAttributes(const tinygltf::Primitive& primitive,
                                               std::size_t vertices) {
  // The base colour texture is the one drawn, so only the coordinate set it names is read:
  // texCoord 1 reads TEXCOORD_1. Without a material it is set 0.
  int texCoord = 0;
  if (primitive.material >= 0) {
    texCoord = Model.materials[static_cast<std::size_t>(primitive.material)]
                   .pbrMetallicRoughness.baseColorTexture.texCoord;
  }
  const struct {
    std::string Name;
    ZELCamAnimationHostGltfAccessors::Elements<float>& Values;
  } attributes[] = {{"NORMAL", NormalValues},
                    {"TEXCOORD_" + std::to_string(texCoord), CoordinateValues},
                    {"COLOR_0", ColourValues}};
  for (const auto& attribute : attributes) {
    // Emptied first because the member still shows the last primitive's values. Empty is how
    // Primitive's key and AddAttributes know that an attribute is absent; without this, one
    // primitive's normals would be put on the next.
    attribute.Values.Values = {};
    const auto found = primitive.attributes.find(attribute.Name);
    if (found == primitive.attributes.end()) {
      continue;
    }
    int components = attribute.Name == "NORMAL" ? 3 : 2;
    // Colours may come as RGB or RGBA, so the accessor is asked which; any count but 3 is read as
    // 4.
    if (attribute.Name == "COLOR_0") {
      if (auto problem = Accessors.Components(found->second, components)) {
        return problem;
      }
      components = components == 3 ? 3 : 4;
      ColourComponents = components;
    }
    if (auto problem = Accessors.ReadFloats(found->second, components, attribute.Values)) {
      return problem;
    }
    // AddAttributes reads one value for each vertex without testing. For 24 positions the normals
    // must be 72 floats; 60 would be told as 20 values.
    if (attribute.Values.Values.size() != vertices * static_cast<std::size_t>(components)) {
      return Problem{0, ZELCamAnimationHostGltfAccessors::PartName(found->second) + ": its " +
                            std::to_string(attribute.Values.Values.size() /
                                           static_cast<std::size_t>(components)) +
                            " values are not one for each of the " + std::to_string(vertices) +
                            " positions"};
    }
  }
  return std::nullopt;
}

// The attributes the primitive has, one for each of its vertices, filled
// in place on the pool.
void Drawing::AddAttributes(ZELCamAnimationHostSceneBuilder::Part& part,
                            const Nodes::Matrix& normals, std::size_t vertices) {
  // The builder is asked only for attributes the primitive has; the part's key holds the same
  // choice, so the others of that part have them too.
  const std::span<ZELMathDirectionf> turned =
      Normals().empty() ? std::span<ZELMathDirectionf>() : Builder.AddNormals(part, vertices);
  const std::span<ZELMathPoint2Df> coordinates =
      Coordinates().empty() ? std::span<ZELMathPoint2Df>()
                            : Builder.AddTextureCoordinates(part, vertices);
  const std::span<ZELVisVertexColor> colours =
      Colours().empty() ? std::span<ZELVisVertexColor>() : Builder.AddVertexColors(part, vertices);
  if (turned.empty() && coordinates.empty() && colours.empty()) {
    return;
  }
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  ZELThreadPool::GetPool().RunPieces(vertices, PieceSize, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (!turned.empty()) {
        // Turned by the normal matrix and by the same change of axes as the points.
        const ZELMathPoint normal = Nodes::ToZUp(normals, &Normals()[3 * i]);
        const double length = std::hypot(normal.GetX(), normal.GetY(), normal.GetZ());
        // A normal can come out with length 0, as under a scale of (1, 0, 0), where all cofactors
        // vanish. It cannot be divided by its length and becomes straight up, as does one that is
        // not finite.
        const bool usable = length > 0.0 && std::isfinite(length);
        turned[i] = ZELMathDirectionf(usable ? ZELMathDirection(normal.GetX() / length,
                                                                normal.GetY() / length,
                                                                normal.GetZ() / length)
                                             : ZELMathDirection(0, 0, 1));
      }
      if (!coordinates.empty()) {
        coordinates[i] = {Coordinates()[2 * i], Coordinates()[2 * i + 1]};
      }
      if (!colours.empty()) {
        // Colours lie ColourComponents floats apart. The fourth float exists only in RGBA; RGB
        // vertices get full alpha, 255.
        const float* c = &Colours()[static_cast<std::size_t>(ColourComponents) * i];
        colours[i] = {srgb.ToByte(c[0]), srgb.ToByte(c[1]), srgb.ToByte(c[2]),
                      ColourComponents == 4 ? ZELVisSRGB::AlphaToByte(c[3]) : std::uint8_t{255}};
      }
    }
  });
}

std::optional<Problem> Drawing::MaterialOf(int index, ZELVisMaterial& material,
                                           ZELVisColor& colour) {
  if (index < 0) {
    return std::nullopt; // glTF's default material: white, opaque, one-sided
  }
  const tinygltf::Material& given = Model.materials[static_cast<std::size_t>(index)];
  const auto& factor = given.pbrMetallicRoughness.baseColorFactor;
  // A factor that is missing or not finite counts as 1, glTF's default, and so leaves that channel
  // unchanged.
  const auto channel = [&](std::size_t k) {
    return k < factor.size() && std::isfinite(factor[k]) ? static_cast<float>(factor[k]) : 1.0F;
  };
  // The factor's colour goes into the mesh colour, sRGB-encoded (the colour
  // rule decodes it again), its alpha stays in the factor.
  material.SetBaseColorFactor({1.0F, 1.0F, 1.0F, channel(3)});
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  colour = {srgb.ToByte(channel(0)), srgb.ToByte(channel(1)), srgb.ToByte(channel(2))};
  const auto cutoff = static_cast<float>(given.alphaCutoff);
  // Any mode other than MASK and BLEND is drawn opaque, which is also glTF's default. The cutoff
  // is handed on in every case.
  material.SetAlphaMode(given.alphaMode == "MASK"    ? ZELVisMaterial::AlphaMode::Mask
                        : given.alphaMode == "BLEND" ? ZELVisMaterial::AlphaMode::Blend
                                                     : ZELVisMaterial::AlphaMode::Opaque,
                        cutoff);
  material.SetSidedness(given.doubleSided ? ZELVisMaterial::Sidedness::TwoSided
                                          : ZELVisMaterial::Sidedness::OneSided);
  // A negative index means no texture; TextureOf can therefore cast the index without testing its
  // sign.
  const int texture = given.pbrMetallicRoughness.baseColorTexture.index;
  return texture < 0 ? std::nullopt : TextureOf(texture, material);
}

std::optional<Problem> Drawing::TextureOf(int index, ZELVisMaterial& material) {
  const std::string part = "/textures/" + std::to_string(index);
  if (static_cast<std::size_t>(index) >= Model.textures.size()) {
    return Problem{0, part + ": there is no such texture"};
  }
  const tinygltf::Texture& texture = Model.textures[static_cast<std::size_t>(index)];
  if (texture.source < 0 || static_cast<std::size_t>(texture.source) >= Model.images.size()) {
    return Problem{0,
                   part + ": its image " + std::to_string(texture.source) + " is not in the file"};
  }
  // Only an index past the end is refused; a negative one means the texture names no sampler, and
  // the material's sampler is then left as it is.
  if (texture.sampler >= static_cast<int>(Model.samplers.size())) {
    return Problem{0, part + ": its sampler " + std::to_string(texture.sampler) +
                          " is not in the file"};
  }
  const auto image = static_cast<std::size_t>(texture.source);
  // Changes nothing after the first call, as the number of images stays the same.
  Textures.resize(Model.images.size());
  // Made once for each image, not for each texture: if textures 0 and 1 both name image 3, they
  // share it, and its memory is counted once. The levels, each a quarter of the one before, add up
  // to a third more: a 1024 x 1024 image counts as about 1.4 million texels.
  if (!Textures[image]) {
    const ZELPixelImage* picture = File.GetPicture(image);
    Textures[image] = ZELRefPtr<ZELVisTexture>::Adopt(
        picture != nullptr ? ZELVisTexture::CreateFromImage(*picture) : nullptr);
    if (!Textures[image]) {
      throw std::bad_alloc();
    }
    // Its texels in linear light, with the mip chain.
    SceneMemory.Take(std::uint64_t{picture->GetWidth()} * picture->GetHeight() *
                     sizeof(ZELVisTextureLevel::Texel) * 4 / 3);
  }
  material.SetTexture(Textures[image].Get());
  if (texture.sampler >= 0) {
    material.SetSampler(SamplerOf(Model.samplers[static_cast<std::size_t>(texture.sampler)]));
  }
  return std::nullopt;
}

// The primitive's corners, its indices or its vertices in order, each checked.
std::optional<Problem> Drawing::Corners(const tinygltf::Primitive& primitive,
                                        const std::string& part, std::size_t vertices) {
  // Without indices the vertices are taken in order, 0, 1, 2 and so on, so AddTriangles needs no
  // second way of reading corners.
  if (primitive.indices < 0) {
    IndexValues.Copy.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
      IndexValues.Copy[i] = static_cast<std::uint32_t>(i);
    }
    // Set after the resize, which may move the numbers and leave an older view pointing at freed
    // memory.
    IndexValues.Values = IndexValues.Copy;
    return std::nullopt;
  }
  if (auto problem = Accessors.ReadIndices(primitive.indices, IndexValues)) {
    return problem;
  }
  // With 24 vertices, 23 is the last index allowed. AddTriangles relies on this, as it does not
  // test the indices again.
  const std::size_t beyond = FirstFault(Indices().size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (Indices()[k] >= vertices) {
        return k;
      }
    }
    return Indices().size();
  });
  if (beyond != Indices().size()) {
    return Problem{0, ZELCamAnimationHostGltfAccessors::PartName(primitive.indices) + ": index " +
                          std::to_string(Indices()[beyond]) + " (element " +
                          std::to_string(beyond) + ") beyond the " + std::to_string(vertices) +
                          " vertices of " + part};
  }
  return std::nullopt;
}

// The scene drawn from a file, as Draw leaves it in `loaded` and `drawn`:
// its meshes handed to the viewer's scene (which classifies them, on the
// whole thread pool) and its digest.
ZELCamAnimationHostResult<Loaded> Finish(Loaded& loaded, ZELCamAnimationHostSceneBuilder& drawn,
                                         const ZELCamAnimationHostGltfFile& file) {
  if (!drawn.Finish(loaded, {})) {
    return Problem{0, "out of memory"};
  }
  // Read only now: while the drawing ran beside the reader, the digest was not worked out yet.
  loaded.Digest = file.GetDigest();
  return std::move(loaded);
}

// Draws the file's scene into `loaded`, the builder left in `drawn`.
std::optional<Problem> Draw(const ZELCamAnimationHostGltfFile& file, Memory& memory, Loaded& loaded,
                            std::optional<ZELCamAnimationHostSceneBuilder>& drawn) {
  // Lives only for this call. On success its builder is moved out; on a problem `drawn` stays
  // empty and must not be used.
  Drawing drawing(file, memory);
  if (auto problem = drawing.Run(loaded)) {
    return problem;
  }
  drawn.emplace(drawing.TakeBuilder());
  return std::nullopt;
}

// The scene of the file that `open` reads or parses, drawn beside the
// digest of its bytes, the file kept in `kept`: the file's problem, or the
// limit's.
template <typename Open>
ZELCamAnimationHostResult<Loaded> DrawBesideTheDigest(Memory& memory, const Open& open,
                                                      ZELCamAnimationHostGltfFile& kept) {
  return memory.Guarded([&]() -> ZELCamAnimationHostResult<Loaded> {
    Loaded loaded;
    std::optional<ZELCamAnimationHostSceneBuilder> drawn;
    std::optional<Problem> problem;
    // The callback returns nothing, so the drawing's problem is carried out in `problem`.
    auto file = open([&](const ZELCamAnimationHostGltfFile& read) {
      problem = Draw(read, memory, loaded, drawn);
    });
    // The file's own problem goes first, since the drawing may then not have run at all.
    if (!file.IsOk()) {
      return file.GetProblem();
    }
    // Moved before the drawing's problem is looked at, so the caller has the file even if its
    // scene could not be drawn. If reading failed, `kept` is left alone.
    kept = std::move(file.GetValue());
    if (problem) {
      return *problem;
    }
    // Reached only when Draw gave no problem, so `drawn` holds a builder.
    return Finish(loaded, *drawn, kept);
  });
}

} // namespace

// For a file already read, whose digest is therefore ready; drawing and finishing simply follow
// each other.
ZELCamAnimationHostResult<Loaded>
ZELCamAnimationHostGltfScene::Build(const ZELCamAnimationHostGltfFile& file, Memory& memory) {
  return memory.Guarded([&]() -> ZELCamAnimationHostResult<Loaded> {
    Loaded loaded;
    std::optional<ZELCamAnimationHostSceneBuilder> drawn;
    if (auto problem = Draw(file, memory, loaded, drawn)) {
      return *problem;
    }
    return Finish(loaded, *drawn, file);
  });
}

// Leaves the file that was read in `file`, so the caller can go on using its model without reading
// it again.
ZELCamAnimationHostResult<Loaded>
ZELCamAnimationHostGltfScene::Read(const std::string& path, Memory& memory,
                                   ZELCamAnimationHostGltfFile& file) {
  return DrawBesideTheDigest(
      memory,
      [&](const ZELCamAnimationHostGltfFile::Alongside& draw) {
        return ZELCamAnimationHostGltfFile::Read(path, memory, draw);
      },
      file);
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Parse(std::string_view bytes,
                                                                      const std::string& folder,
                                                                      std::uint64_t memoryLimit) {
  // The memory count and the file belong to this call; the caller gets only the scene or the
  // problem.
  Memory memory(memoryLimit);
  ZELCamAnimationHostGltfFile file;
  return DrawBesideTheDigest(
      memory,
      [&](const ZELCamAnimationHostGltfFile::Alongside& draw) {
        return ZELCamAnimationHostGltfFile::Parse(bytes, folder, memory, draw);
      },
      file);
}

// The same reading as the overload above, under a limit of its own, with the file dropped on
// return.
ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Read(const std::string& path,
                                                                     std::uint64_t memoryLimit) {
  Memory memory(memoryLimit);
  ZELCamAnimationHostGltfFile file;
  return Read(path, memory, file);
}
