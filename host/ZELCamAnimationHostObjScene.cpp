/*
 * Loads a model in the OBJ format and turns it into a scene with a ground, a subject and a digest
 * of the bytes it came from. Parse works in two passes: Checker goes through the lines so that a
 * mistake is reported with its line number, then tinyobjloader reads the same text and
 * SceneBuilder sorts its triangles into meshes. The material libraries named in the text are read
 * between the passes, from the folder Read passes on. SceneBuilder needs every shape added before
 * Finish, because the ground and the subject come from the bounds gathered on the way.
 */
#include "ZELCamAnimationHostObjScene.h"

#include "ZELCamAnimationHostNumbers.h"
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

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Statements of the OBJ format that the scene does not draw but accepts.
constexpr std::array<std::string_view, 30> OtherStatements = {
    "vt",     "vn",  "vp",   "l",    "p",    "o",     "g",        "s",        "usemtl", "mtllib",
    "cstype", "deg", "bmat", "step", "curv", "curv2", "surf",     "parm",     "trim",   "hole",
    "scrv",   "sp",  "end",  "con",  "mg",   "bevel", "c_interp", "d_interp", "lod",    "maplib"};

// The first pass: every line checked, the material libraries noted.
class Checker {
public:
  struct Library {
    std::string Name;
    int Line = 0;
  };

  std::optional<Problem> Run(std::string_view text);
  [[nodiscard]] const std::vector<Library>& GetLibraries() const { return Libraries; }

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

  // Counts of the statements read so far, not of the whole file; Index checks a face against them,
  // so a face can use only what stands above it.
  long long Vertices = 0;
  long long TextureCoordinates = 0;
  long long Normals = 0;
  long long Faces = 0;
  std::vector<Library> Libraries;
};

std::optional<Problem> Checker::Run(std::string_view text) {
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    if (const auto junk = ZELCamAnimationHostTextFile::FindJunk(lines[i])) {
      return Problem{line, *junk};
    }
    const auto words =
        ZELCamAnimationHostTextFile::SplitWords(lines[i].substr(0, lines[i].find('#')));
    // A line that is blank or holds only a comment gives no words and must not reach Statement,
    // which takes words.front().
    if (!words.empty()) {
      if (auto problem = Statement(words, line)) {
        return problem;
      }
    }
  }
  if (Faces == 0) {
    // An empty text may have no lines at all, so the line reported is at least 1.
    return Problem{std::max(1, static_cast<int>(lines.size())),
                   "no face (\"f\"): the scene has nothing to draw"};
  }
  return std::nullopt;
}

std::optional<Problem> Checker::Statement(const std::vector<std::string_view>& words, int line) {
  const std::string_view keyword = words.front();
  const std::size_t count = words.size() - 1;
  if (keyword == "v") {
    // Four numbers add a weight and six a colour; seven have both. The extra numbers must parse as
    // well, though the scene uses only x, y and z.
    if (count != 3 && count != 4 && count != 6 && count != 7) {
      return Problem{line, "a vertex takes 3 coordinates (x y z), found " + std::to_string(count)};
    }
    ++Vertices;
    return Numbers(words, line, "vertex");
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
  return Problem{line, "unknown statement " + Quoted(keyword)};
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
    // Each position stays npos when its slash is missing: "1/2" has only first, and "1//3" has
    // first = 1 and second = 2.
    const std::size_t second =
        first == std::string_view::npos ? first : corner.find('/', first + 1);
    if (second != std::string_view::npos &&
        corner.find('/', second + 1) != std::string_view::npos) {
      return Problem{line, "the face corner " + Quoted(corner) + " has more than 3 parts"};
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
    // Without a second slash the length above is huge and substr stops at the end of the corner:
    // "1/2" gives "2" and "1/" gives nothing. In "1//3" the part is empty as well, but second is
    // set, so it passes.
    if (texture.empty() && second == std::string_view::npos) {
      return Problem{line, "the face corner " + Quoted(corner) + " ends in '/'"};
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
  // The lower limit is -max and not the int minimum, so a negated index still fits in an int.
  const auto index = ZELCamAnimationHostNumbers::ParseInteger(
      text, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  if (!index.IsOk()) {
    return Problem{line, "the face corner " + Quoted(corner) + ": " + index.GetProblem().Reason};
  }
  const long long value = index.GetValue();
  // Negative indices count back from the latest element: with 4 vertices so far, 4 and -1 name the
  // same one, -4 names the first, and 5, -5 and 0 are refused.
  if (value == 0 || std::llabs(value) > count) {
    const std::string before =
        count == 1 ? std::string(element.One) + " comes" : std::string(element.Many) + " come";
    return Problem{line, "the face corner " + Quoted(corner) + " refers to " + element.One + " " +
                             std::to_string(value) + ", but " + std::to_string(count) + " " +
                             before + " before it" + (value == 0 ? " (indices start at 1)" : "")};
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

std::uint8_t ColourByte(double share) {
  // A share of 0.5 gives 127.5, which lround takes to 128; shares outside 0 to 1 are clamped
  // first, so the result fits the byte.
  return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255.0));
}

// Colours for the objects of a file without materials.
constexpr std::array<ZELVisColor, 6> ObjectColours = {
    {{200, 80, 60}, {80, 160, 90}, {70, 110, 200}, {220, 190, 70}, {160, 90, 180}, {80, 180, 190}}};

// Builds one mesh per material (or per object without one), z up.
class SceneBuilder {
public:
  SceneBuilder(const tinyobj::attrib_t& attributes,
               const std::vector<tinyobj::material_t>& materials)
      : Attributes(attributes), Materials(materials) {}

  HRESULT AddShape(const tinyobj::shape_t& shape, std::size_t shapeIndex);
  HRESULT Finish(Loaded& loaded);

private:
  struct Part {
    ZELVisMesh Mesh;
    std::unordered_map<int, unsigned int> LocalIndex; // file vertex -> mesh vertex
  };

  HRESULT AddCorner(Part& part, int vertex, unsigned int& local);

  // References into the reader's data, so the tinyobj::ObjReader in Parse has to live longer than
  // the builder.
  const tinyobj::attrib_t& Attributes;
  const std::vector<tinyobj::material_t>& Materials;
  std::map<long long, Part> Parts; // material index, or -1 - object index
  // The bounds start inside out, so the first point sets every axis; they mean nothing until a
  // triangle has been added.
  std::array<double, 3> Low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};
  std::array<double, 3> High{std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::lowest()};
  std::size_t Triangles = 0;
};

// Gives the mesh's own index for a file vertex and adds the vertex on first use. Corners that
// share a vertex within a part share it in the mesh, while two parts each get their own copy. The
// bounds grow only here, so vertices that no triangle uses do not widen them.
HRESULT SceneBuilder::AddCorner(Part& part, int vertex, unsigned int& local) {
  const auto found = part.LocalIndex.find(vertex);
  if (found != part.LocalIndex.end()) {
    local = found->second;
    return S_OK;
  }
  // The turn from y up to z up sends (1, 2, 3) to (1, -3, 2). The minus makes it a rotation and
  // not a mirror image, so triangles keep the side they face.
  const std::size_t at = static_cast<std::size_t>(vertex) * 3;
  // y up in the file, z up in the scene.
  const std::array<double, 3> point = {Attributes.vertices[at], -Attributes.vertices[at + 2],
                                       Attributes.vertices[at + 1]};
  if (ZELFailed(part.Mesh.AddVertex(ZELMathPoint(point[0], point[1], point[2])))) {
    return E_OUTOFMEMORY;
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    Low[axis] = std::min(Low[axis], point[axis]);
    High[axis] = std::max(High[axis], point[axis]);
  }
  local = static_cast<unsigned int>(part.Mesh.GetVertexCount() - 1);
  try {
    part.LocalIndex.emplace(vertex, local);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT SceneBuilder::AddShape(const tinyobj::shape_t& shape, std::size_t shapeIndex) {
  const tinyobj::mesh_t& mesh = shape.mesh;
  std::size_t offset = 0;
  for (std::size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
    const std::size_t corners = mesh.num_face_vertices[face];
    const int material = face < mesh.material_ids.size() ? mesh.material_ids[face] : -1;
    // Materials use keys from 0 up and objects without one use keys from -1 down, so they never
    // meet: shape 0 gets -1 and shape 2 gets -3. A material index beyond the list counts as none.
    const long long key = material >= 0 && static_cast<std::size_t>(material) < Materials.size()
                              ? material
                              : -1 - static_cast<long long>(shapeIndex);
    // Only triangles are drawn; the offset below still moves on by the size of each face, or every
    // later face would read the wrong indices.
    if (corners == 3) {
      Part* part = nullptr;
      try {
        part = &Parts[key];
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      std::array<unsigned int, 3> local{};
      for (std::size_t k = 0; k < 3; ++k) {
        if (ZELFailed(AddCorner(*part, mesh.indices[offset + k].vertex_index, local[k]))) {
          return E_OUTOFMEMORY;
        }
      }
      if (ZELFailed(part->Mesh.AddTriangle(local[0], local[1], local[2]))) {
        return E_OUTOFMEMORY;
      }
      ++Triangles;
    }
    offset += corners;
  }
  return S_OK;
}

HRESULT SceneBuilder::Finish(Loaded& loaded) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  // With no triangle the bounds are still inside out, so this has to come before the centre and
  // radius are computed.
  if (!scene || Triangles == 0) {
    return E_OUTOFMEMORY;
  }
  // The sky and light of the built-in scene.
  scene->SetBackgroundGradient({88, 120, 172}, {206, 214, 228});
  scene->SetLightDirection(ZELMathDirection(0.45, 0.65, -1.0));
  scene->SetAmbient(0.3F);
  const ZELMathPoint centre((Low[0] + High[0]) / 2, (Low[1] + High[1]) / 2, (Low[2] + High[2]) / 2);
  // Half the diagonal of the bounding box: a box of 2 by 2 by 1 has a diagonal of 3 and a radius
  // of 1.5, which makes the ground reach 4.5 from the centre. The lower limit keeps the radius and
  // the ground from shrinking to nothing when all points coincide.
  const double radius =
      std::max(1e-3, std::hypot(High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]) / 2);
  // A ground under the model, reaching well beyond it.
  const double reach = 3.0 * radius;
  // The quad lies at the model's lowest height, so the model stands on it; it is left out of
  // Triangles and of the bounds.
  const ZELVisMesh ground =
      ZELVisMesh::MakeQuad({centre.GetX() - reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() + reach, Low[2]},
                           {centre.GetX() - reach, centre.GetY() + reach, Low[2]}, {150, 156, 140});
  if (ground.IsEmpty() || ZELFailed(scene->AddMesh(ground))) {
    return E_OUTOFMEMORY;
  }
  for (auto& [key, part] : Parts) {
    if (key >= 0) {
      const tinyobj::material_t& material = Materials[static_cast<std::size_t>(key)];
      part.Mesh.SetColor({ColourByte(material.diffuse[0]), ColourByte(material.diffuse[1]),
                          ColourByte(material.diffuse[2])});
    } else {
      // Undoes the key: -1 is object 0, and with six colours object 6 (key -7) starts again at the
      // first.
      part.Mesh.SetColor(ObjectColours[static_cast<std::size_t>(-1 - key) % ObjectColours.size()]);
    }
    if (ZELFailed(scene->AddMesh(part.Mesh))) {
      return E_OUTOFMEMORY;
    }
  }
  loaded.Scene = std::move(scene);
  loaded.Subject = {centre, radius};
  loaded.TriangleCount = Triangles;
  return S_OK;
}

} // namespace

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostObjScene::Read(const std::string& path) {
  const auto text = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!text.IsOk()) {
    return text.GetProblem();
  }
  // A bare file name has no parent folder, so "model.obj" looks for its libraries in ".".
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
    // 2. The material libraries; one that cannot be read only loses colours.
    Loaded loaded;
    std::string materials;
    ZELCamAnimationHostSceneDigest digest;
    // The digest takes the bytes of the text and then of each library in the order they are named,
    // with a mark for one that could not be read, so it depends on the materials as well as on the
    // geometry.
    digest.AddBytes(text);
    for (const Checker::Library& library : checker.GetLibraries()) {
      const std::string path = (std::filesystem::path(folder) / library.Name).string();
      const auto bytes = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
      if (bytes.IsOk()) {
        digest.AddBytes(bytes.GetValue());
        materials += ZELCamAnimationHostTextFile::WithoutByteOrderMark(bytes.GetValue());
        // The line break keeps a library that does not end in one from running into the first
        // statement of the next.
        materials += '\n';
      } else {
        digest.AddMissing();
        loaded.Warnings.push_back(std::to_string(library.Line) + ": the material library " +
                                  library.Name + " " + bytes.GetProblem().Reason +
                                  "; its faces take the colours of their objects");
      }
    }
    loaded.Digest = digest.GetText();
    // 3. tinyobjloader reads the geometry, triangulated, from the very text
    //    that was checked: it would take a byte order mark for part of the
    //    first statement.
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    // The loader gets the libraries as one text already read, so it opens no file itself.
    if (!reader.ParseFromString(
            std::string(ZELCamAnimationHostTextFile::WithoutByteOrderMark(text)), materials,
            config)) {
      return Problem{LineOf(reader.Error()), OneLine(reader.Error())};
    }
    if (!reader.Warning().empty()) {
      loaded.Warnings.push_back(OneLine(reader.Warning()));
    }
    // 4. The meshes, the ground and the subject.
    SceneBuilder builder(reader.GetAttrib(), reader.GetMaterials());
    const auto& shapes = reader.GetShapes();
    // The position i picks the colour of an object without materials, so the order of the shapes
    // decides their colours.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (ZELFailed(builder.AddShape(shapes[i], i))) {
        return Problem{0, "out of memory"};
      }
    }
    if (ZELFailed(builder.Finish(loaded))) {
      return Problem{0, "out of memory, or no face to draw"};
    }
    return loaded;
  } catch (const std::exception& error) {
    // tinyobjloader and the standard containers may throw; nothing passes this call.
    return Problem{0, std::string("cannot be read: ") + error.what()};
  }
}
