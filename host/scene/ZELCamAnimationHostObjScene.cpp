#include "ZELCamAnimationHostObjScene.h"

#include "ZELCamAnimationHostMaterials.h"
#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostPolygon.h"
#include "ZELCamAnimationHostProblem.h"
#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"

#include "Vis/ZELVisMesh.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Loaded = ZELCamAnimationHostObjScene::Loaded;

// Statements of the OBJ format that the scene does not draw but accepts.
constexpr std::array<std::string_view, 30> OtherStatements = {
    "vt",     "vn",  "vp",   "l",    "p",    "o",     "g",        "s",        "usemtl", "mtllib",
    "cstype", "deg", "bmat", "step", "curv", "curv2", "surf",     "parm",     "trim",   "hole",
    "scrv",   "sp",  "end",  "con",  "mg",   "bevel", "c_interp", "d_interp", "lod",    "maplib"};

// The first pass: every line checked, the material libraries noted.
class Checker {
public:
  using Library = ZELCamAnimationHostMaterials::Library;

  struct MaterialUse {
    std::string Name;
    int Line = 0;
  };

  std::optional<Problem> Run(std::string_view text);
  [[nodiscard]] const std::vector<Library>& GetLibraries() const { return Libraries; }
  [[nodiscard]] const std::vector<MaterialUse>& GetMaterialUses() const { return MaterialUses; }
  // The colour of each vertex, for vertices written "v x y z r g b".
  [[nodiscard]] const std::vector<std::optional<ZELVisColor>>& GetVertexColours() const {
    return VertexColours;
  }

private:
  std::optional<Problem> Statement(const std::vector<std::string_view>& words, int line);
  std::optional<Problem> Numbers(const std::vector<std::string_view>& words, int line,
                                 const char* what);
  std::optional<Problem> Face(const std::vector<std::string_view>& words, int line) const;
  struct Element {
    const char* One;
    const char* Many;
  };
  static std::optional<Problem> Index(std::string_view corner, std::string_view text,
                                      long long count, Element element, int line);

  long long Vertices = 0;
  long long TextureCoordinates = 0;
  long long Normals = 0;
  long long Faces = 0;
  std::vector<Library> Libraries;
  std::vector<MaterialUse> MaterialUses;
  std::vector<std::optional<ZELVisColor>> VertexColours;
};

std::uint8_t ColourByte(double share) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255.0));
}

// The rest of the line after its keyword, without the comment and the
// blanks around it: names may hold blanks and any bytes.
std::string_view NameAfter(std::string_view line, std::string_view keyword) {
  std::string_view rest = line.substr(0, line.find('#'));
  rest.remove_prefix(std::min(rest.size(), rest.find(keyword) + keyword.size()));
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
}

std::optional<Problem> Checker::Run(std::string_view text) {
  if (const auto utf16 = ZELCamAnimationHostTextFile::DescribeUtf16(text)) {
    return Problem{1, *utf16};
  }
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    if (const auto junk = ZELCamAnimationHostTextFile::FindControlCharacter(lines[i])) {
      return Problem{line, *junk};
    }
    const auto words =
        ZELCamAnimationHostTextFile::SplitWords(lines[i].substr(0, lines[i].find('#')));
    if (words.empty()) {
      continue;
    }
    if (auto problem = Statement(words, line)) {
      return problem;
    }
    if (words.front() == "usemtl") {
      MaterialUses.push_back({std::string(NameAfter(lines[i], "usemtl")), line});
    }
  }
  if (Faces == 0) {
    return Problem{std::max(1, static_cast<int>(lines.size())),
                   "no face (\"f\"): the scene has nothing to draw"};
  }
  return std::nullopt;
}

std::optional<Problem> Checker::Statement(const std::vector<std::string_view>& words, int line) {
  const std::string_view keyword = words.front();
  const std::size_t count = words.size() - 1;
  if (keyword == "v") {
    if (count != 3 && count != 4 && count != 6 && count != 7) {
      return Problem{line, "a vertex takes 3 coordinates (x y z), found " + std::to_string(count)};
    }
    ++Vertices;
    if (auto problem = Numbers(words, line, "vertex")) {
      return problem;
    }
    std::optional<ZELVisColor> colour;
    if (count == 6) {
      double rgb[3] = {};
      for (std::size_t k = 0; k < 3; ++k) {
        rgb[k] = ZELCamAnimationHostNumbers::ParseReal(words[4 + k]).GetValue();
      }
      colour = ZELVisColor{ColourByte(rgb[0]), ColourByte(rgb[1]), ColourByte(rgb[2])};
    }
    VertexColours.push_back(colour);
    return std::nullopt;
  }
  if (keyword == "vt" || keyword == "vn") {
    const bool texture = keyword == "vt";
    if (texture ? (count < 1 || count > 3) : count != 3) {
      return Problem{line, std::string(texture ? "a texture coordinate takes 1 to 3 numbers"
                                               : "a normal takes 3 numbers") +
                               ", found " + std::to_string(count)};
    }
    ++(texture ? TextureCoordinates : Normals);
    return Numbers(words, line, texture ? "texture coordinate" : "normal");
  }
  if (keyword == "f") {
    ++Faces;
    return Face(words, line);
  }
  if (keyword == "mtllib") {
    for (std::size_t i = 1; i < words.size(); ++i) {
      try {
        Libraries.push_back({std::string(words[i]), line});
      } catch (const std::bad_alloc&) {
        return Problem{line, "out of memory"};
      }
    }
    return std::nullopt;
  }
  if (std::find(OtherStatements.begin(), OtherStatements.end(), keyword) != OtherStatements.end()) {
    return std::nullopt;
  }
  return Problem{line, "unknown statement " + ZELCamAnimationHostQuoted(keyword)};
}

std::optional<Problem> Checker::Numbers(const std::vector<std::string_view>& words, int line,
                                        const char* what) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto number = ZELCamAnimationHostNumbers::ParseReal(words[i]);
    if (!number.IsOk()) {
      return Problem{line, std::string("the ") + what + "'s " + number.GetProblem().Reason};
    }
  }
  return std::nullopt;
}

std::optional<Problem> Checker::Face(const std::vector<std::string_view>& words, int line) const {
  if (words.size() < 4) {
    return Problem{line,
                   "a face takes at least 3 corners, found " + std::to_string(words.size() - 1)};
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view corner = words[i];
    const std::size_t first = corner.find('/');
    const std::size_t second =
        first == std::string_view::npos ? first : corner.find('/', first + 1);
    if (second != std::string_view::npos &&
        corner.find('/', second + 1) != std::string_view::npos) {
      return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) +
                               " has more than 3 parts"};
    }
    if (auto problem =
            Index(corner, corner.substr(0, first), Vertices, {"vertex", "vertices"}, line)) {
      return problem;
    }
    if (first == std::string_view::npos) {
      continue;
    }
    // "v/t", "v/t/n" or "v//n": the texture coordinate may be left out only
    // before a normal.
    const std::string_view texture = corner.substr(first + 1, second - first - 1);
    if (texture.empty() && second == std::string_view::npos) {
      return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + " ends in '/'"};
    }
    if (!texture.empty()) {
      if (auto problem = Index(corner, texture, TextureCoordinates,
                               {"texture coordinate", "texture coordinates"}, line)) {
        return problem;
      }
    }
    if (second != std::string_view::npos) {
      if (auto problem =
              Index(corner, corner.substr(second + 1), Normals, {"normal", "normals"}, line)) {
        return problem;
      }
    }
  }
  return std::nullopt;
}

std::optional<Problem> Checker::Index(std::string_view corner, std::string_view text,
                                      long long count, Element element, int line) {
  const auto index = ZELCamAnimationHostNumbers::ParseInteger(
      text, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  if (!index.IsOk()) {
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + ": " +
                             index.GetProblem().Reason};
  }
  const long long value = index.GetValue();
  if (value == 0 || std::llabs(value) > count) {
    const std::string before =
        count == 1 ? std::string(element.One) + " comes" : std::string(element.Many) + " come";
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + " refers to " +
                             element.One + " " + std::to_string(value) + ", but " +
                             std::to_string(count) + " " + before + " before it" +
                             (value == 0 ? " (indices start at 1)" : "")};
  }
  return std::nullopt;
}

// tinyobjloader's messages name their line as "line N"; 0 when they do not.
int LineOf(const std::string& message) {
  const std::size_t at = message.find("line ");
  if (at == std::string::npos) {
    return 0;
  }
  const auto number = ZELCamAnimationHostNumbers::ParseInteger(
      std::string_view(message).substr(at + 5,
                                       message.find_first_not_of("0123456789", at + 5) - at - 5),
      1, std::numeric_limits<int>::max());
  return number.IsOk() ? static_cast<int>(number.GetValue()) : 0;
}

// tinyobjloader's text without its line breaks.
std::string OneLine(std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') {
    message.pop_back();
  }
  return message;
}

// Colours for the objects of a file without materials.
constexpr std::array<ZELVisColor, 6> ObjectColours = {
    {{200, 80, 60}, {80, 160, 90}, {70, 110, 200}, {220, 190, 70}, {160, 90, 180}, {80, 180, 190}}};

// Builds one mesh per colour: per material, per object without one, or per
// colour of vertices that carry their own; z up.
class SceneBuilder {
public:
  SceneBuilder(const tinyobj::attrib_t& attributes,
               const std::vector<tinyobj::material_t>& materials, int unknownMaterial,
               const std::vector<std::optional<ZELVisColor>>& vertexColours)
      : Attributes(attributes), Materials(materials), UnknownMaterial(unknownMaterial),
        VertexColours(vertexColours) {}

  HRESULT AddShape(const tinyobj::shape_t& shape, std::size_t shapeIndex);
  HRESULT Finish(Loaded& loaded);

private:
  struct Part {
    ZELVisMesh Mesh;
    std::unordered_map<int, unsigned int> LocalIndex; // file vertex -> mesh vertex
  };
  // A part's key: a material's index, -1 - an object's index, or
  // VertexColourKey + the packed colour.
  static constexpr long long VertexColourKey = 1LL << 40;

  [[nodiscard]] ZELMathPoint PointOf(int vertex) const;
  [[nodiscard]] long long KeyOf(int material, std::size_t shapeIndex,
                                const std::array<int, 3>& corners) const;
  HRESULT AddTriangle(long long key, const std::array<int, 3>& corners);
  HRESULT AddCorner(Part& part, int vertex, unsigned int& local);
  [[nodiscard]] ZELVisColor ColourOf(long long key) const;
  std::optional<std::string> CheckBounds() const;

  const tinyobj::attrib_t& Attributes;
  const std::vector<tinyobj::material_t>& Materials;
  int UnknownMaterial;
  const std::vector<std::optional<ZELVisColor>>& VertexColours;
  std::map<long long, Part> Parts;
  std::array<double, 3> Low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};
  std::array<double, 3> High{std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest()};
  std::size_t Triangles = 0;
};

ZELMathPoint SceneBuilder::PointOf(int vertex) const {
  const std::size_t at = static_cast<std::size_t>(vertex) * 3;
  // y up in the file, z up in the scene.
  return {Attributes.vertices[at], -Attributes.vertices[at + 2], Attributes.vertices[at + 1]};
}

long long SceneBuilder::KeyOf(int material, std::size_t shapeIndex,
                              const std::array<int, 3>& corners) const {
  // Vertices of their own colour give the triangle their mean colour.
  unsigned int sum[3] = {0, 0, 0};
  bool coloured = true;
  for (const int corner : corners) {
    const auto& colour = VertexColours[static_cast<std::size_t>(corner)];
    coloured = coloured && colour.has_value();
    if (colour) {
      sum[0] += colour->Red;
      sum[1] += colour->Green;
      sum[2] += colour->Blue;
    }
  }
  if (coloured) {
    const auto mean = [&](int k) { return static_cast<long long>((sum[k] + 1) / 3); };
    return VertexColourKey + (mean(0) << 16) + (mean(1) << 8) + mean(2);
  }
  const bool known = material >= 0 && material != UnknownMaterial &&
                     static_cast<std::size_t>(material) < Materials.size();
  return known ? material : -1 - static_cast<long long>(shapeIndex);
}

ZELVisColor SceneBuilder::ColourOf(long long key) const {
  if (key >= VertexColourKey) {
    const long long packed = key - VertexColourKey;
    return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed)};
  }
  if (key >= 0) {
    const tinyobj::material_t& material = Materials[static_cast<std::size_t>(key)];
    return {ColourByte(material.diffuse[0]), ColourByte(material.diffuse[1]),
            ColourByte(material.diffuse[2])};
  }
  return ObjectColours[static_cast<std::size_t>(-1 - key) % ObjectColours.size()];
}

HRESULT SceneBuilder::AddCorner(Part& part, int vertex, unsigned int& local) {
  const auto found = part.LocalIndex.find(vertex);
  if (found != part.LocalIndex.end()) {
    local = found->second;
    return S_OK;
  }
  const ZELMathPoint point = PointOf(vertex);
  if (ZELFailed(part.Mesh.AddVertex(point))) {
    return E_OUTOFMEMORY;
  }
  const double coordinates[3] = {point.GetX(), point.GetY(), point.GetZ()};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    Low[axis] = std::min(Low[axis], coordinates[axis]);
    High[axis] = std::max(High[axis], coordinates[axis]);
  }
  local = static_cast<unsigned int>(part.Mesh.GetVertexCount() - 1);
  part.LocalIndex.emplace(vertex, local);
  return S_OK;
}

HRESULT SceneBuilder::AddTriangle(long long key, const std::array<int, 3>& corners) {
  Part& part = Parts[key];
  std::array<unsigned int, 3> local{};
  for (std::size_t k = 0; k < 3; ++k) {
    if (ZELFailed(AddCorner(part, corners[k], local[k]))) {
      return E_OUTOFMEMORY;
    }
  }
  if (ZELFailed(part.Mesh.AddTriangle(local[0], local[1], local[2]))) {
    return E_OUTOFMEMORY;
  }
  ++Triangles;
  return S_OK;
}

HRESULT SceneBuilder::AddShape(const tinyobj::shape_t& shape, std::size_t shapeIndex) {
  const tinyobj::mesh_t& mesh = shape.mesh;
  std::size_t offset = 0;
  std::vector<ZELMathPoint> corners;
  for (std::size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
    const std::size_t count = mesh.num_face_vertices[face];
    const int material = face < mesh.material_ids.size() ? mesh.material_ids[face] : -1;
    corners.clear();
    for (std::size_t k = 0; k < count; ++k) {
      corners.push_back(PointOf(mesh.indices[offset + k].vertex_index));
    }
    for (const auto& triangle : ZELCamAnimationHostPolygon::Triangulate(corners)) {
      const std::array<int, 3> vertices = {mesh.indices[offset + triangle[0]].vertex_index,
                                           mesh.indices[offset + triangle[1]].vertex_index,
                                           mesh.indices[offset + triangle[2]].vertex_index};
      if (ZELFailed(AddTriangle(KeyOf(material, shapeIndex, vertices), vertices))) {
        return E_OUTOFMEMORY;
      }
    }
    offset += count;
  }
  return S_OK;
}

std::string Coordinates(const std::array<double, 3>& point) {
  char text[96];
  // Adding 0 turns -0 into 0.
  (void)std::snprintf(text, sizeof text, "(%g %g %g)", point[0] + 0.0, point[1] + 0.0,
                      point[2] + 0.0);
  return text;
}

// A scene is framed by its bounds: points all in one place give no size to
// frame, and points far out leave the drawing's arithmetic no precision.
std::optional<std::string> SceneBuilder::CheckBounds() const {
  const std::string bounds =
      "the scene's bounds " + Coordinates(Low) + " to " + Coordinates(High) + " (z up)";
  const double across = std::hypot(High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]);
  double farthest = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    farthest = std::max({farthest, std::abs(Low[axis]), std::abs(High[axis])});
  }
  if (!std::isfinite(across) || farthest > ZELCamAnimationHostObjScene::MaxCoordinate) {
    char limit[32];
    (void)std::snprintf(limit, sizeof limit, "%g", ZELCamAnimationHostObjScene::MaxCoordinate);
    return bounds + " reach too far to be framed (beyond " + limit +
           " from the origin): the pictures may show only sky";
  }
  if (!(across >= ZELCamAnimationHostObjScene::MinExtent * std::max(1.0, farthest))) {
    return bounds + " are too small to be framed: the pictures may show only sky";
  }
  return std::nullopt;
}

HRESULT SceneBuilder::Finish(Loaded& loaded) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene || Triangles == 0) {
    return E_OUTOFMEMORY;
  }
  if (auto warning = CheckBounds()) {
    loaded.Warnings.push_back({0, *warning});
  }
  // The sky and light of the built-in scene.
  scene->SetBackgroundGradient({88, 120, 172}, {206, 214, 228});
  scene->SetLightDirection(ZELMathDirection(0.45, 0.65, -1.0));
  scene->SetAmbient(0.3F);
  const ZELMathPoint centre((Low[0] + High[0]) / 2, (Low[1] + High[1]) / 2, (Low[2] + High[2]) / 2);
  const double extent = std::hypot(High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]) / 2;
  const double radius = std::isfinite(extent) && extent > 0.0 ? extent : 1e-3;
  // A ground under the model, reaching well beyond it.
  const double reach = 3.0 * radius;
  const ZELVisMesh ground =
      ZELVisMesh::MakeQuad({centre.GetX() - reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() + reach, Low[2]},
                           {centre.GetX() - reach, centre.GetY() + reach, Low[2]}, {150, 156, 140});
  if (ground.IsEmpty() || ZELFailed(scene->AddMesh(ground))) {
    return E_OUTOFMEMORY;
  }
  for (auto& [key, part] : Parts) {
    part.Mesh.SetColor(ColourOf(key));
    if (ZELFailed(scene->AddMesh(part.Mesh))) {
      return E_OUTOFMEMORY;
    }
  }
  loaded.Scene = std::move(scene);
  loaded.Subject = {centre, radius};
  loaded.TriangleCount = Triangles;
  return S_OK;
}

// The OBJ text as the loader reads it: the materials' loader names in place
// of their own, and the libraries, read already, named once at the start
// (so every line of the text comes one later).
std::string LoaderText(std::string_view text, const Checker& checker,
                       const ZELCamAnimationHostMaterials& materials) {
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  std::string out = "mtllib materials\n";
  out.reserve(text.size() + 64);
  std::size_t use = 0;
  const auto& uses = checker.GetMaterialUses();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto words =
        ZELCamAnimationHostTextFile::SplitWords(lines[i].substr(0, lines[i].find('#')));
    const std::string_view keyword = words.empty() ? std::string_view() : words.front();
    if (keyword == "usemtl") {
      out += "usemtl " + materials.LoaderNameOf(uses[use++].Name);
    } else if (keyword != "mtllib") {
      out.append(lines[i]);
    }
    out += '\n';
  }
  return out;
}

} // namespace

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostObjScene::Read(const std::string& path) {
  const auto text = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!text.IsOk()) {
    return text.GetProblem();
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return Parse(text.GetValue(), folder.empty() ? std::string(".") : folder.string());
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostObjScene::Parse(std::string_view text,
                                                                     const std::string& folder) {
  try {
    // 1. Every line checked, so that each mistake is told with its line.
    Checker checker;
    if (auto problem = checker.Run(text)) {
      return *problem;
    }
    // 2. The material libraries; one that cannot be read only loses colours,
    //    and a material found in none is told where the OBJ asks for it.
    Loaded loaded;
    ZELCamAnimationHostSceneDigest digest;
    digest.AddBytes(text);
    ZELCamAnimationHostMaterials materials;
    materials.Load(folder, checker.GetLibraries(), loaded.Warnings, digest);
    loaded.Digest = digest.GetText();
    if (!checker.GetLibraries().empty() && materials.AllRead()) {
      for (const Checker::MaterialUse& use : checker.GetMaterialUses()) {
        if (!materials.Knows(use.Name)) {
          loaded.Warnings.push_back(
              {use.Line, "the material " + ZELCamAnimationHostQuoted(use.Name) +
                             " is in none of the material " +
                             "libraries named; its faces take the colours of their objects"});
        }
      }
    }
    // 3. tinyobjloader reads the geometry from the text that was checked,
    //    faces whole: they are cut into triangles here.
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(LoaderText(text, checker, materials), materials.GetLoaderText(),
                                config)) {
      return Problem{std::max(0, LineOf(reader.Error()) - 1), OneLine(reader.Error())};
    }
    // 4. The meshes, the ground and the subject.
    SceneBuilder builder(reader.GetAttrib(), reader.GetMaterials(), materials.GetUnknownIndex(),
                         checker.GetVertexColours());
    const auto& shapes = reader.GetShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (ZELFailed(builder.AddShape(shapes[i], i))) {
        return Problem{0, "out of memory"};
      }
    }
    if (ZELFailed(builder.Finish(loaded))) {
      return Problem{0, "out of memory, or no face to draw"};
    }
    return loaded;
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  } catch (const std::exception& error) {
    // tinyobjloader and the standard containers may throw; nothing passes this call.
    return Problem{0, std::string("cannot be read: ") + error.what()};
  }
}
