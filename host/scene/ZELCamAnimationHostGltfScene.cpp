#include "ZELCamAnimationHostGltfScene.h"

#include "ZELCamAnimationHostGltfAccessors.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfNodes.h"
#include "ZELCamAnimationHostSceneBuilder.h"
#include "ZELCamAnimationHostTinyGltf.h"

#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisTexture.h"
#include "Vis/ZELVisTextureLevel.h"

#include <cmath>
#include <filesystem>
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
  Drawing(const ZELCamAnimationHostGltfFile& file, Memory& memory)
      : File(file), Model(file.GetModel()), Accessors(file.GetModel()), Builder(memory),
        SceneMemory(memory) {}

  std::optional<Problem> Run(Loaded& loaded);

private:
  std::optional<Problem> Node(int node, const Nodes::Matrix& world);
  std::optional<Problem> Primitive(const tinygltf::Primitive& primitive, const std::string& part,
                                   const Nodes::Matrix& world);
  std::optional<Problem> Corners(const tinygltf::Primitive& primitive, const std::string& part,
                                 std::size_t vertices);
  std::optional<Problem> AddVertices(ZELCamAnimationHostSceneBuilder::Part& mesh,
                                     const std::string& part, const Nodes::Matrix& world,
                                     std::size_t vertices);
  void AddTriangles(ZELCamAnimationHostSceneBuilder::Part& mesh, int mode, Winding winding);
  // The vertex attributes a primitive has, read: normals, texture
  // coordinates, colours, each empty when it has none.
  std::optional<Problem> ReadAttributes(const tinygltf::Primitive& primitive, std::size_t vertices);
  void AddAttributes(ZELCamAnimationHostSceneBuilder::Part& part, std::size_t vertex,
                     const Nodes::Matrix& normals);
  std::optional<Problem> MaterialOf(int index, ZELVisMaterial& material, ZELVisColor& colour);
  std::optional<Problem> TextureOf(int index, ZELVisMaterial& material);

  const ZELCamAnimationHostGltfFile& File;
  const tinygltf::Model& Model;
  ZELCamAnimationHostGltfAccessors Accessors;
  ZELCamAnimationHostSceneBuilder Builder;
  Nodes Hierarchy;
  bool PointsOrLines = false;
  std::vector<float> Positions;
  std::vector<std::uint32_t> Indices;
  std::vector<unsigned int> Local;
  std::vector<float> Normals;
  std::vector<float> Coordinates;
  std::vector<float> Colours;
  int ColourComponents = 4;
  Memory& SceneMemory;
  std::vector<ZELRefPtr<ZELVisTexture>> Textures; // by image, made once
};

// The matrix that turns normals as `world` turns points: the cofactors of
// its 3 x 3 part, which are its inverse transposed times its determinant,
// signed so that they keep the front side.
Nodes::Matrix NormalMatrix(const Nodes::Matrix& m) {
  const auto at = [&](int row, int column) {
    return m[static_cast<std::size_t>(column * 4 + row)];
  };
  Nodes::Matrix cofactors = Nodes::Identity;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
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
  if (determinant < 0.0) {
    for (std::size_t k = 0; k < 12; ++k) {
      cofactors[k] = -cofactors[k];
    }
  }
  return cofactors;
}

bool Mirrors(const Nodes::Matrix& m) {
  const double determinant = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                             m[4] * (m[1] * m[10] - m[9] * m[2]) +
                             m[8] * (m[1] * m[6] - m[5] * m[2]);
  return determinant < 0.0;
}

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
  if (!Builder.Finish(loaded, {})) {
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
      return Problem{0, "/nodes/" + std::to_string(node) + ": its mesh " + std::to_string(at.mesh) +
                            " is not in the file"};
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
  const long long key = (primitive.material + 1LL) * 8 + (Normals.empty() ? 0 : 1) +
                        (Coordinates.empty() ? 0 : 2) + (Colours.empty() ? 0 : 4);
  auto& mesh = Builder.GetPart(key);
  mesh.Mesh.SetMaterial(material);
  mesh.Mesh.SetColor(colour);
  const std::size_t corners = Indices.size();
  Builder.Reserve(mesh, vertices,
                  primitive.mode == TINYGLTF_MODE_TRIANGLES ? corners / 3
                  : corners > 2                             ? corners - 2
                                                            : 0);
  if (auto problem = AddVertices(mesh, part, world, vertices)) {
    return problem;
  }
  AddTriangles(mesh, primitive.mode, Mirrors(world) ? Winding::Reversed : Winding::AsWritten);
  return std::nullopt;
}

std::optional<Problem> Drawing::AddVertices(ZELCamAnimationHostSceneBuilder::Part& mesh,
                                            const std::string& part, const Nodes::Matrix& world,
                                            std::size_t vertices) {
  const Nodes::Matrix normals = NormalMatrix(world);
  Local.resize(vertices);
  for (std::size_t i = 0; i < vertices; ++i) {
    const ZELMathPoint point = Nodes::ToZUp(world, &Positions[3 * i]);
    if (!std::isfinite(point.GetX()) || !std::isfinite(point.GetY()) ||
        !std::isfinite(point.GetZ())) {
      return Problem{0, part + ": its node's transform puts the position " + std::to_string(i) +
                            " out of finite reach"};
    }
    Local[i] = Builder.AddVertex(mesh, point);
    AddAttributes(mesh, i, normals);
  }
  return std::nullopt;
}

// A mirroring transform turns the faces over: their corners go the other
// way round.
void Drawing::AddTriangles(ZELCamAnimationHostSceneBuilder::Part& mesh, int mode, Winding winding) {
  const std::size_t count = Indices.size();
  const auto add = [&](std::size_t a, std::size_t b, std::size_t c) {
    Builder.AddTriangle(mesh,
                        winding == Winding::Reversed
                            ? std::array{Local[Indices[a]], Local[Indices[c]], Local[Indices[b]]}
                            : std::array{Local[Indices[a]], Local[Indices[b]], Local[Indices[c]]});
  };
  for (std::size_t k = 0; k + 2 < count; k += mode == TINYGLTF_MODE_TRIANGLES ? 3 : 1) {
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      add(k, k + 1, k + 2);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      // Every other triangle of a strip turns the other way.
      k % 2 == 0 ? add(k, k + 1, k + 2) : add(k + 1, k, k + 2);
    } else {
      add(0, k + 1, k + 2);
    }
  }
}

std::optional<Problem> Drawing::ReadAttributes(const tinygltf::Primitive& primitive,
                                               std::size_t vertices) {
  int texCoord = 0;
  if (primitive.material >= 0) {
    texCoord = Model.materials[static_cast<std::size_t>(primitive.material)]
                   .pbrMetallicRoughness.baseColorTexture.texCoord;
  }
  const struct {
    std::string Name;
    std::vector<float>& Values;
  } attributes[] = {{"NORMAL", Normals},
                    {"TEXCOORD_" + std::to_string(texCoord), Coordinates},
                    {"COLOR_0", Colours}};
  for (const auto& attribute : attributes) {
    attribute.Values.clear();
    const auto found = primitive.attributes.find(attribute.Name);
    if (found == primitive.attributes.end()) {
      continue;
    }
    int components = attribute.Name == "NORMAL" ? 3 : 2;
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
    if (attribute.Values.size() != vertices * static_cast<std::size_t>(components)) {
      return Problem{
          0, ZELCamAnimationHostGltfAccessors::PartName(found->second) + ": its " +
                 std::to_string(attribute.Values.size() / static_cast<std::size_t>(components)) +
                 " values are not one for each of the " + std::to_string(vertices) + " positions"};
    }
  }
  return std::nullopt;
}

void Drawing::AddAttributes(ZELCamAnimationHostSceneBuilder::Part& part, std::size_t i,
                            const Nodes::Matrix& normals) {
  if (!Normals.empty()) {
    const ZELMathPoint turned = Nodes::ToZUp(normals, &Normals[3 * i]);
    const double length = std::hypot(turned.GetX(), turned.GetY(), turned.GetZ());
    const bool usable = length > 0.0 && std::isfinite(length);
    Builder.AddNormal(part, ZELMathDirectionf(usable ? ZELMathDirection(turned.GetX() / length,
                                                                        turned.GetY() / length,
                                                                        turned.GetZ() / length)
                                                     : ZELMathDirection(0, 0, 1)));
  }
  if (!Coordinates.empty()) {
    Builder.AddTextureCoordinate(part, {Coordinates[2 * i], Coordinates[2 * i + 1]});
  }
  if (!Colours.empty()) {
    const ZELVisSRGB& srgb = ZELVisSRGB::Get();
    const float* c = &Colours[static_cast<std::size_t>(ColourComponents) * i];
    Builder.AddVertexColor(
        part, {srgb.ToByte(c[0]), srgb.ToByte(c[1]), srgb.ToByte(c[2]),
               ColourComponents == 4 ? ZELVisSRGB::AlphaToByte(c[3]) : std::uint8_t{255}});
  }
}

std::optional<Problem> Drawing::MaterialOf(int index, ZELVisMaterial& material,
                                           ZELVisColor& colour) {
  if (index < 0) {
    return std::nullopt; // glTF's default material: white, opaque, one-sided
  }
  const tinygltf::Material& given = Model.materials[static_cast<std::size_t>(index)];
  const auto& factor = given.pbrMetallicRoughness.baseColorFactor;
  const auto channel = [&](std::size_t k) {
    return k < factor.size() && std::isfinite(factor[k]) ? static_cast<float>(factor[k]) : 1.0F;
  };
  // The factor's colour goes into the mesh colour, sRGB-encoded (the colour
  // rule decodes it again), its alpha stays in the factor.
  material.SetBaseColorFactor({1.0F, 1.0F, 1.0F, channel(3)});
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  colour = {srgb.ToByte(channel(0)), srgb.ToByte(channel(1)), srgb.ToByte(channel(2))};
  const auto cutoff = static_cast<float>(given.alphaCutoff);
  material.SetAlphaMode(given.alphaMode == "MASK"    ? ZELVisMaterial::AlphaMode::Mask
                        : given.alphaMode == "BLEND" ? ZELVisMaterial::AlphaMode::Blend
                                                     : ZELVisMaterial::AlphaMode::Opaque,
                        cutoff);
  material.SetSidedness(given.doubleSided ? ZELVisMaterial::Sidedness::TwoSided
                                          : ZELVisMaterial::Sidedness::OneSided);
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
  if (texture.sampler >= static_cast<int>(Model.samplers.size())) {
    return Problem{0, part + ": its sampler " + std::to_string(texture.sampler) +
                          " is not in the file"};
  }
  const auto image = static_cast<std::size_t>(texture.source);
  Textures.resize(Model.images.size());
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

} // namespace

ZELCamAnimationHostResult<Loaded>
ZELCamAnimationHostGltfScene::Build(const ZELCamAnimationHostGltfFile& file, Memory& memory) {
  try {
    Loaded loaded;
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

namespace {

// The scene built from the file that `open` reads or parses, its memory
// counted against `memoryLimit`: the file's problem, or the limit's.
template <typename Open>
ZELCamAnimationHostResult<Loaded> BuildFrom(std::uint64_t memoryLimit, const Open& open) {
  Memory memory(memoryLimit);
  try {
    auto file = open(memory);
    if (!file.IsOk()) {
      return file.GetProblem();
    }
    return ZELCamAnimationHostGltfScene::Build(file.GetValue(), memory);
  } catch (const Memory::Exceeded&) {
    return Problem{0, memory.Describe()};
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}

} // namespace

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Parse(std::string_view bytes,
                                                                      const std::string& folder,
                                                                      std::uint64_t memoryLimit) {
  return BuildFrom(memoryLimit, [&](Memory& memory) {
    return ZELCamAnimationHostGltfFile::Parse(bytes, folder, memory);
  });
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostGltfScene::Read(const std::string& path,
                                                                     std::uint64_t memoryLimit) {
  return BuildFrom(memoryLimit,
                   [&](Memory& memory) { return ZELCamAnimationHostGltfFile::Read(path, memory); });
}
