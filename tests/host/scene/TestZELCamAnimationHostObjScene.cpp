// OBJ scenes: geometry turned z-up and grouped by material, each kind of
// mistake told with its line as the one reading comes to it, faces with all
// their corners, and the scene's memory counted as it is read; a large file,
// which the pool reads in pieces, as one reading in file order would.

#include "ZELCamAnimationHostObjScene.h"
#include "ZELCamAnimationHostPolygon.h"
#include "ZELCamAnimationHostSceneDigest.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include "Vis/ZELVisMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

#define ZEL_EXAMPLE_TRIANGLE "v 0 0 0\nv 1 0 0\nv 0 1 0\n"

using Scene = ZELCamAnimationHostObjScene;

// A square pyramid 2 high on the ground of the file (y up), its base in
// material "red" and its sides in "blue".
constexpr const char* Pyramid = "mtllib colours.mtl\n"
                                "o Pyramid\n"
                                "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 2 0\n"
                                "usemtl red\n"
                                "f 1 2 3 4\n"
                                "usemtl blue\n"
                                "vt 0 0\nvn 0 1 0\n"
                                "f 1 2 5\nf 2/1 3/1 5/1\nf -2//1 -3//1 -1//1\nf 4 1 5\n";
constexpr const char* Colours = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

// The meshes after the ground, which the scene puts first.
std::vector<const ZELVisMesh*> ModelMeshes(const ZELVisScene& scene) {
  std::vector<const ZELVisMesh*> meshes;
  for (std::size_t i = 1; i < scene.GetMeshCount(); ++i) {
    meshes.push_back(scene.GetMesh(i));
  }
  return meshes;
}

TEST(ZELCamAnimationHostObjScene, MeshesPerMaterialStandZUp) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  folder.Write("colours.mtl", Colours);
  const auto loaded = Scene::Parse(Pyramid, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("pyramid.obj");
  EXPECT_TRUE(loaded.GetValue().Warnings.empty());
  EXPECT_EQ(loaded.GetValue().TriangleCount, 6U); // the quad base makes two
  // Faces with texture coordinates, with normals and with neither are
  // meshes of their own, each in its material's colour.
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 4U);
  std::size_t red = 0;
  std::size_t blue = 0;
  double top = -1.0;
  for (const ZELVisMesh* mesh : meshes) {
    ASSERT_TRUE(mesh->GetColor() == (ZELVisColor{255, 0, 0}) ||
                mesh->GetColor() == (ZELVisColor{0, 0, 255}));
    const bool isRed = mesh->GetColor() == ZELVisColor{255, 0, 0};
    (isRed ? red : blue) += mesh->GetTriangleCount();
    for (const ZELMathPoint& point : mesh->GetVertices()) {
      top = std::max(top, point.GetZ());
      if (isRed) {
        EXPECT_EQ(point.GetZ(), 0.0); // the base lies on z = 0
      }
    }
  }
  EXPECT_EQ(red, 2U);
  EXPECT_EQ(blue, 4U);
  // The apex, 2 up in the file, stands 2 up in the scene.
  EXPECT_EQ(top, 2.0);
  // The subject is the model's bounding box.
  const ZELCamAnimationHostSubject& subject = loaded.GetValue().Subject;
  EXPECT_EQ(subject.Centre.GetZ(), 1.0);
  EXPECT_NEAR(subject.Radius, std::sqrt(2.0 * 2 + 2.0 * 2 + 2.0 * 2) / 2, 1e-12);
}

TEST(ZELCamAnimationHostObjScene, MissingMaterialsOnlyLoseTheirColours) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  const auto loaded = Scene::Parse(Pyramid, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("pyramid.obj");
  ASSERT_FALSE(loaded.GetValue().Warnings.empty());
  const std::string told = loaded.GetValue().Warnings.front().Describe("pyramid.obj");
  EXPECT_TRUE(Holds(told, "pyramid.obj:1: the material library colours.mtl cannot be read"))
      << told;
  // The faces are all there, in the colour of their object.
  std::size_t triangles = 0;
  for (const ZELVisMesh* mesh : ModelMeshes(*loaded.GetValue().Scene)) {
    EXPECT_EQ(mesh->GetColor(), ModelMeshes(*loaded.GetValue().Scene).front()->GetColor());
    triangles += mesh->GetTriangleCount();
  }
  EXPECT_EQ(triangles, 6U);
}

// Found by fuzzing, when a check and a second reader read the text apart:
// a byte order mark before the first vertex lost that vertex. The face is
// the file's first three vertices.
TEST(ZELCamAnimationHostObjScene, ByteOrderMarkBeforeTheFirstVertexKeepsIt) {
  ZELLiveObjectGuard guard;
  const auto loaded =
      Scene::Parse("\xEF\xBB\xBFv 0 0 1\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2\n", ".");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("bom.obj");
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 1U);
  // (x, y, z) of the file stands at (x, -z, y).
  EXPECT_EQ(meshes.front()->GetVertices(),
            (std::vector<ZELMathPoint>{{0, -1, 0}, {1, 0, 0}, {1, 0, 1}}));
}

struct BadRow {
  const char* Name;
  const char* Text;
  int Line;
  const char* Reason;
};

class BadScenes : public testing::TestWithParam<BadRow> {};

TEST_P(BadScenes, AreToldWithTheirLine) {
  ZELLiveObjectGuard guard;
  ExpectProblem(Scene::Parse(GetParam().Text, "."), GetParam().Line, GetParam().Reason);
}

#define ZEL_TRIANGLE "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
#define ZEL_FIFTY_NINE "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg"
#define ZEL_SIXTY_FOUR ZEL_FIFTY_NINE "hijkl"

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, BadScenes,
    testing::Values(
        BadRow{"EmptyFile", "", 1, "no face"},
        BadRow{"VerticesWithoutFaces", ZEL_TRIANGLE, 3, "no face"},
        BadRow{"LettersInAVertex", "v 0 0 0\nv 1 abc 0\nv 0 1 0\nf 1 2 3\n", 2,
               "the vertex's 'abc' is not a number"},
        BadRow{"VertexShortOfACoordinate", "v 0 0\n", 1, "takes 3 coordinates"},
        BadRow{"InfiniteVertex", "v 0 inf 0\n", 1, "not a finite number"},
        BadRow{"FaceOfTwoCorners", ZEL_TRIANGLE "f 1 2\n", 4, "at least 3 corners, found 2"},
        BadRow{"FaceBeyondTheVertices", ZEL_TRIANGLE "f 1 2 4\n", 4,
               "refers to vertex 4, but 3 vertices come before it"},
        BadRow{"FaceCornerZero", ZEL_TRIANGLE "f 0 1 2\n", 4, "indices start at 1"},
        BadRow{"FaceCornerWithLetters", ZEL_TRIANGLE "f 1 2 3x\n", 4, "'3x' is not a whole number"},
        BadRow{"FaceWithAMissingNormal", ZEL_TRIANGLE "f 1//1 2//1 3//1\n", 4,
               "refers to normal 1, but 0 normals come before it"},
        BadRow{"CornerOfFourParts", ZEL_TRIANGLE "f 1/1/1/1 2 3\n", 4, "more than 3 parts"},
        // Found by fuzzing: "2/" once passed a check and a second reader
        // then read past the vertices for the index it made of it.
        BadRow{"CornerEndingInASlash", ZEL_TRIANGLE "vt 0 0\nf 1/1 2/ 3/1\n", 5,
               "the face corner '2/' ends in '/'"},
        // A comment right after an index ends the face there: the index
        // beyond the vertices behind it is never read (it once crashed the
        // program, as a second reader took it for a corner).
        BadRow{"CommentAfterTheLastCorner", ZEL_TRIANGLE "f 1 2 3#c 100000\nf 1 2 4\n", 5,
               "refers to vertex 4, but 3 vertices come before it"},
        BadRow{"LongTokenIsQuotedShort",
               ZEL_TRIANGLE "f 1 2 3\nw" ZEL_SIXTY_FOUR ZEL_SIXTY_FOUR "\n", 5,
               "unknown statement 'w" ZEL_FIFTY_NINE "\u2026'"},
        BadRow{"UnknownStatement", ZEL_TRIANGLE "hello world\nf 1 2 3\n", 4,
               "unknown statement 'hello'"},
        BadRow{"JunkBytes", ZEL_TRIANGLE "f 1 2 3\n\x7f\x45LF\n", 5, "control character 0x7F"},
        BadRow{"LittleEndianUtf16", "\xFF\xFEv\0 \0\x30\0", 1,
               "is little-endian UTF-16 (byte order mark 0xFF 0xFE) text"}),
    ZELHostRowName());

#undef ZEL_TRIANGLE
#undef ZEL_SIXTY_FOUR
#undef ZEL_FIFTY_NINE

// The OBJ fixtures below stand for what real-world files hold.
std::string Ring(int corners) {
  // A thin ring open by a slit: an arc out and the same arc back inside.
  std::string text;
  const int half = corners / 2;
  for (int i = 0; i < half; ++i) {
    const double angle = 6.1 * i / (half - 1);
    text += "v " + std::to_string(std::cos(angle)) + " 0 " + std::to_string(std::sin(angle)) + "\n";
  }
  for (int i = half - 1; i >= 0; --i) {
    const double angle = 6.1 * i / (half - 1);
    text += "v " + std::to_string(0.9 * std::cos(angle)) + " 0 " +
            std::to_string(0.9 * std::sin(angle)) + "\n";
  }
  text += "f";
  for (int i = 1; i <= corners; ++i) {
    text += " " + std::to_string(i);
  }
  return text + "\n";
}

std::string Star(int points) {
  std::string text;
  for (int i = 0; i < 2 * points; ++i) {
    const double angle = 3.14159265358979 * i / points;
    const double r = i % 2 == 0 ? 1.0 : 0.4;
    text += "v " + std::to_string(r * std::cos(angle)) + " 0 " +
            std::to_string(r * std::sin(angle)) + "\n";
  }
  text += "f";
  for (int i = 1; i <= 2 * points; ++i) {
    text += " " + std::to_string(i);
  }
  return text + "\n";
}

// The area the model's triangles cover, seen from above (z up).
double AreaFromAbove(const ZELVisScene& scene) {
  double area = 0.0;
  for (const ZELVisMesh* mesh : ModelMeshes(scene)) {
    const auto& v = mesh->GetVertices();
    for (const ZELVisTriangle& t : mesh->GetTriangles()) {
      const ZELMathPoint& a = v[t[0]];
      const ZELMathPoint& b = v[t[1]];
      const ZELMathPoint& c = v[t[2]];
      area += std::abs((b.GetX() - a.GetX()) * (c.GetY() - a.GetY()) -
                       (b.GetY() - a.GetY()) * (c.GetX() - a.GetX())) /
              2.0;
    }
  }
  return area;
}

struct ConcaveRow {
  const char* Name;
  std::string Text;
  std::size_t Triangles;
  double Area;
};

class ConcaveFaces : public testing::TestWithParam<ConcaveRow> {};

TEST_P(ConcaveFaces, KeepTheirShape) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Parse(GetParam().Text, ".");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("face.obj");
  EXPECT_EQ(loaded.GetValue().TriangleCount, GetParam().Triangles);
  EXPECT_NEAR(AreaFromAbove(*loaded.GetValue().Scene), GetParam().Area, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, ConcaveFaces,
    testing::Values(
        // The ring's area: the sector 6.1 radians wide between radii 0.9 and
        // 1, less what its 32 straight sides cut off the arcs.
        ConcaveRow{"ThinRingOf66Corners", Ring(66), 64,
                   32 * (std::sin(6.1 / 32) / 2) * (1.0 - 0.81)},
        ConcaveRow{"TenPointedStar", Star(10), 18,
                   20 * (0.4 * std::sin(3.14159265358979 / 10) / 2)},
        ConcaveRow{"SquareWithCornersOnItsSides",
                   "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 2 0 -1\nv 2 0 -2\nv 0 0 -2\nf 1 2 3 4 5 6\n", 4,
                   4.0}),
    ZELHostRowName());

struct ColourRow {
  const char* Name;
  const char* Obj;
  const char* Mtl; // "colours.mtl" beside it, or null
  ZELVisColor Expected;
};

class FaceColours : public testing::TestWithParam<ColourRow> {};

TEST_P(FaceColours, ComeFromTheMaterialOrTheVertices) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  if (GetParam().Mtl != nullptr) {
    folder.Write("colours.mtl", GetParam().Mtl);
  }
  const auto loaded = Scene::Parse(GetParam().Obj, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("colour.obj");
  for (const auto& warning : loaded.GetValue().Warnings) {
    ADD_FAILURE() << warning.Describe("colour.obj");
  }
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 1U);
  EXPECT_EQ(meshes.front()->GetColor(), GetParam().Expected);
}

#define ZEL_TRIANGLE "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
#define ZEL_FIFTY_NINE "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg"
#define ZEL_SIXTY_FOUR ZEL_FIFTY_NINE "hijkl"

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, FaceColours,
    testing::Values(ColourRow{"MaterialNameWithASpace",
                              "mtllib colours.mtl\n" ZEL_TRIANGLE "usemtl Hard Plastic\nf 1 2 3\n",
                              "newmtl Hard\nKd 1 0 0\nnewmtl Hard Plastic  # the one\nKd 0 1 0\n",
                              {0, 255, 0}},
                    ColourRow{"Latin1MaterialName",
                              "# Tr\xe6hus, gemt i Latin-1\nmtllib colours.mtl\n" ZEL_TRIANGLE
                              "usemtl Tr\xe6\nf 1 2 3\n",
                              "newmtl Tr\xe6\nKd 0 0 1\n",
                              {0, 0, 255}},
                    ColourRow{"VertexColours",
                              "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 0.4 0 0\nf 1 2 3\n",
                              nullptr,
                              {204, 0, 0}}, // (255 + 255 + 102) / 3
                    ColourRow{"VertexColoursOverAMaterial",
                              "mtllib colours.mtl\nv 0 0 0 0 1 1\nv 1 0 0 0 1 1\nv 0 1 0 0 1 "
                              "1\nusemtl red\nf 1 2 3\n",
                              "newmtl red\nKd 1 0 0\n",
                              {0, 255, 255}}),
    ZELHostRowName());

struct WarningRow {
  const char* Name;
  std::string Obj;
  const char* LibraryName; // written beside the OBJ, or null
  const char* Library;
  std::vector<std::string> Warnings; // each told as "scene.obj..."
  const char* Unsaid;                // never in any warning, or null
};

class SceneWarnings : public testing::TestWithParam<WarningRow> {};

TEST_P(SceneWarnings, AreToldOneALineInTheOBJsOwnWords) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  const WarningRow& row = GetParam();
  if (row.LibraryName != nullptr) {
    folder.Write(row.LibraryName, row.Library);
  }
  const auto loaded = Scene::Parse(row.Obj, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("scene.obj");
  std::vector<std::string> told;
  for (const auto& warning : loaded.GetValue().Warnings) {
    told.push_back(warning.Describe("scene.obj"));
    EXPECT_EQ(told.back().find('\n'), std::string::npos) << told.back();
    if (row.Unsaid != nullptr) {
      EXPECT_FALSE(Holds(told.back(), row.Unsaid)) << told.back();
    }
  }
  ASSERT_EQ(told.size(), row.Warnings.size()) << testing::PrintToString(told);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_TRUE(Holds(told[i], row.Warnings[i])) << told[i] << "\nlacks " << row.Warnings[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, SceneWarnings,
    testing::Values(
        WarningRow{
            "NoLibraryNamed", ZEL_TRIANGLE "usemtl red\nf 1 2 3\n", nullptr, nullptr, {}, nullptr},
        WarningRow{"MaterialsInNoLibrary",
                   "mtllib colours.mtl\n" ZEL_TRIANGLE
                   "usemtl red\nf 1 2 3\nusemtl Dark Green\nf 1 2 3\nusemtl blue\nf 1 2 3\n",
                   "colours.mtl",
                   "newmtl red\nKd 1 0 0\n",
                   {"scene.obj:7: the material 'Dark Green' is in none of the material libraries",
                    "scene.obj:9: the material 'blue' is in none"},
                   nullptr},
        WarningRow{
            "LibraryThatIsAnotherFile",
            "mtllib passwd\n" ZEL_TRIANGLE "usemtl root\nf 1 2 3\nusemtl daemon\nf 1 2 3\n",
            "passwd",
            "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
            {"scene.obj:1: the material library passwd is no material library"},
            "/bin/bash"},
        WarningRow{"LibraryOutsideTheScenesFolderIsNotRead",
                   "mtllib /etc/passwd ../colours.mtl sub/../../colours.mtl\n" ZEL_TRIANGLE
                   "f 1 2 3\n",
                   nullptr,
                   nullptr,
                   {"scene.obj:1: the material library /etc/passwd is not read: a material "
                    "library must lie in the scene's folder",
                    "scene.obj:1: the material library ../colours.mtl is not read",
                    "scene.obj:1: the material library sub/../../colours.mtl is not read"},
                   "root"},
        WarningRow{"LibraryBelowTheScenesFolderIsRead",
                   "mtllib sub/colours.mtl\n" ZEL_TRIANGLE "usemtl red\nf 1 2 3\n",
                   "sub/colours.mtl",
                   "newmtl red\nKd 1 0 0\n",
                   {},
                   nullptr},
        WarningRow{"MissingLibraryIsToldOnce",
                   "mtllib gone.mtl\n" ZEL_TRIANGLE "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n",
                   nullptr,
                   nullptr,
                   {"scene.obj:1: the material library gone.mtl cannot be read"},
                   nullptr},
        WarningRow{"TextureMapsAreToldOnce",
                   "mtllib colours.mtl\n" ZEL_TRIANGLE "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n",
                   "colours.mtl",
                   "newmtl a\nKd 1 0 0\nmap_Kd a.png\nnewmtl b\nbump b.png\n",
                   {"scene.obj:5: the texture map 'a.png' of the material 'a' cannot be read",
                    "scene.obj: texture maps other than diffuse maps (map_Kd) are not drawn"},
                   nullptr},
        WarningRow{"PointsAllAtTheOrigin",
                   "v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3\n",
                   nullptr,
                   nullptr,
                   {"scene.obj: the scene's bounds (0 0 0) to (0 0 0) (z up) are too small"},
                   nullptr},
        WarningRow{"PointsFarOut",
                   "v 1e300 0 0\nv 1e300 1 0\nv 1e300 0 1\nf 1 2 3\n",
                   nullptr,
                   nullptr,
                   {"scene.obj: the scene's bounds (1e+300 -1 0) to (1e+300 0 1) (z up) reach too "
                    "far to be framed (beyond 1e+09 from the origin)"},
                   nullptr},
        WarningRow{"MillimetreBoxIsFramed",
                   "v 0 0 0\nv 0.001 0 0\nv 0.001 0.001 0\nv 0 0.001 0\nf 1 2 3 4\n",
                   nullptr,
                   nullptr,
                   {},
                   nullptr},
        WarningRow{"HundredKilometresAreFramed",
                   "v 0 0 0\nv 1e5 0 0\nv 1e5 0 1e5\nv 0 0 1e5\nf 1 2 3 4\n",
                   nullptr,
                   nullptr,
                   {},
                   nullptr}),
    ZELHostRowName());

#undef ZEL_TRIANGLE
#undef ZEL_SIXTY_FOUR
#undef ZEL_FIFTY_NINE

TEST(ZELCamAnimationHostObjScene, Utf16IsToldAsSuchWithOrWithoutAMark) {
  ZELLiveObjectGuard guard;
  using namespace std::string_literals;
  const struct {
    std::string Text;
    const char* Reason;
  } rows[] = {{"\xFE\xFF\0v\0 \0\x31"s, "big-endian UTF-16 (byte order mark 0xFE 0xFF)"},
              {"\0v\0 \0\x31"s, "is big-endian UTF-16 text"},
              {"v\0 \0\x31\0"s, "is little-endian UTF-16 text"}};
  for (const auto& row : rows) {
    ExpectProblem(Scene::Parse(row.Text, "."), 1, row.Reason);
  }
}

TEST(ZELCamAnimationHostObjScene, UnreadableFileIsToldWithoutALine) {
  ZELHostTestFolder folder;
  ExpectProblem(Scene::Read(folder / "missing.obj"), 0, "cannot be read: No such file");
}

TEST(ZELCamAnimationHostObjScene, ExampleSceneReadsWithItsMaterials) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Read(ZEL_EXAMPLES_DIR "/lighthouse.obj");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("lighthouse.obj");
  EXPECT_TRUE(loaded.GetValue().Warnings.empty());
  EXPECT_EQ(ModelMeshes(*loaded.GetValue().Scene).size(), 5U); // five materials
}

// The scene is an object of the platform's: reading the example with its
// allocation failing gives no scene and says that memory ran out, and
// nothing stays behind.
TEST(ZELCamAnimationHostObjScene, ReadThatRunsOutOfMemoryIsToldAndLeavesNothing) {
  std::optional<ZELCamAnimationHostResult<Scene::Loaded>> loaded;
  const std::uint64_t points =
      ZELAllocationSweep("ZELCamAnimationHostObjScene::Read of the example")
          .Run([&] { loaded.emplace(Scene::Read(ZEL_EXAMPLES_DIR "/lighthouse.obj")); })
          .Check([&](const ZELAllocationStep& step) {
            ASSERT_EQ(loaded->IsOk(), !step.Failed);
            if (step.Failed) {
              EXPECT_EQ(loaded->GetProblem().Reason.rfind("out of memory", 0), 0U)
                  << loaded->GetProblem().Reason;
            } else {
              EXPECT_EQ(ModelMeshes(*loaded->GetValue().Scene).size(), 5U);
            }
          })
          .Cleanup([&] { loaded.reset(); })
          .Sweep();
  EXPECT_EQ(points, 1U); // the scene; its meshes keep their vertices in standard containers
}

// Each triangle's corners, in order.
std::vector<std::array<ZELMathPoint, 3>> CornersOf(const ZELVisMesh& mesh) {
  std::vector<std::array<ZELMathPoint, 3>> corners;
  for (const ZELVisTriangle& t : mesh.GetTriangles()) {
    corners.push_back(
        {mesh.GetVertices()[t[0]], mesh.GetVertices()[t[1]], mesh.GetVertices()[t[2]]});
  }
  return corners;
}

// A face of 300 corners keeps every one: the same as the face cut by hand
// into the triangles the ear clipper makes of it. (A second reader once kept
// a face's corner count in a byte: 300 became 44.)
TEST(ZELCamAnimationHostObjScene, FaceOf300CornersDrawsAllOfThem) {
  ZELLiveObjectGuard guard;
  const std::string face = Ring(300);
  const auto whole = Scene::Parse(face, ".");
  ASSERT_TRUE(whole.IsOk()) << whole.GetProblem().Describe("ring.obj");
  EXPECT_EQ(whole.GetValue().TriangleCount, 298U);
  // The same ring as triangles, each written as a face of its own.
  const std::string byHandVertices = face.substr(0, face.find("f "));
  std::string byHand = byHandVertices;
  std::vector<ZELMathPoint> corners;
  for (std::size_t at = 0; at < byHandVertices.size(); at = byHandVertices.find('\n', at) + 1) {
    double x = 0;
    double y = 0;
    double z = 0;
    ASSERT_EQ(std::sscanf(byHandVertices.c_str() + at, "v %lf %lf %lf", &x, &y, &z), 3);
    corners.emplace_back(x, -z, y); // z up
  }
  ASSERT_EQ(corners.size(), 300U);
  for (const auto& t : ZELCamAnimationHostPolygon::Triangulate(corners)) {
    byHand += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " +
              std::to_string(t[2] + 1) + "\n";
  }
  const auto cut = Scene::Parse(byHand, ".");
  ASSERT_TRUE(cut.IsOk()) << cut.GetProblem().Describe("cut.obj");
  EXPECT_EQ(CornersOf(*ModelMeshes(*cut.GetValue().Scene).front()),
            CornersOf(*ModelMeshes(*whole.GetValue().Scene).front()));
  EXPECT_NEAR(AreaFromAbove(*whole.GetValue().Scene), AreaFromAbove(*cut.GetValue().Scene), 1e-12);
}

// Many objects, each a triangle of its own: the reading stops at the limit
// with the figures, and a limit at what it counted lets it through. Objects
// of one colour share a mesh, so that they cost no mesh each.
TEST(ZELCamAnimationHostObjScene, MemoryLimitStopsTheReadingOfManyObjects) {
  ZELLiveObjectGuard guard;
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "o part" + std::to_string(i) + "\nv 0 0 " + std::to_string(i) + "\nv 1 0 " +
            std::to_string(i) + "\nv 0 1 " + std::to_string(i) + "\nf -3 -2 -1\n";
  }
  const auto unbounded = Scene::Parse(text, ".");
  ASSERT_TRUE(unbounded.IsOk()) << unbounded.GetProblem().Describe("many.obj");
  EXPECT_EQ(ModelMeshes(*unbounded.GetValue().Scene).size(), 6U); // the six object colours
  const std::uint64_t counted = unbounded.GetValue().Bytes;
  // The text, the points read and the meshes' vertices and triangles, kept twice.
  EXPECT_GT(counted,
            text.size() + 60000 * (3 * sizeof(ZELMathPoint)) + 20000 * 2 * sizeof(ZELVisTriangle));
  const auto stopped = Scene::Parse(text, ".", counted / 2);
  ExpectProblem(stopped, 0, "the scene needs more than ");
  EXPECT_TRUE(Holds(stopped.GetProblem().Reason, "--memory-limit")) << stopped.GetProblem().Reason;
  EXPECT_TRUE(Scene::Parse(text, ".", counted).IsOk());
}

// A strip of Quads quads along x, two triangles each, in lines of every
// kind the reader takes apart from its statements: CRLF line ends, blank
// lines and comments; every 4th quad's faces count back from the last
// vertex, and an object begins every 1000 quads. Large enough for the pool
// to read it in many pieces.
constexpr int Quads = 60000;

std::string Strip() {
  std::string text = "# a strip\r\n";
  for (int q = 0; q <= Quads; ++q) {
    const std::string x = std::to_string(q);
    text += "v " + x + " 0 0\r\nv " + x + " 1 0\n\n";
  }
  for (int q = 0; q < Quads; ++q) {
    if (q % 1000 == 0) {
      text += "o part" + std::to_string(q / 1000) + "\n";
    }
    const int a = 2 * q + 1; // its lower left, then upper left, lower and upper right
    if (q % 4 == 3) {
      const int back = 2 * (Quads + 1) - a + 1; // -back is vertex a
      text += "f -" + std::to_string(back) + " -" + std::to_string(back - 2) + " -" +
              std::to_string(back - 1) + " # comment\nf -" + std::to_string(back - 1) + " -" +
              std::to_string(back - 2) + " -" + std::to_string(back - 3) + "\n";
    } else {
      text += "f " + std::to_string(a) + " " + std::to_string(a + 2) + " " + std::to_string(a + 1) +
              "\r\nf " + std::to_string(a + 1) + " " + std::to_string(a + 2) + " " +
              std::to_string(a + 3) + "\n";
    }
  }
  return text;
}

const std::string& StripText() {
  static const std::string text = Strip();
  return text;
}

// The number of the line of `text` that starts with `start`.
int LineOf(const std::string& text, const std::string& start) {
  const auto at = static_cast<std::ptrdiff_t>(text.find(start));
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(ZELCamAnimationHostObjScene, LargeFileInPiecesKeepsEveryFaceWhereItStands) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Parse(StripText(), ".");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("strip.obj");
  EXPECT_EQ(loaded.GetValue().TriangleCount, 2U * Quads);
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 6U); // the objects' six colours
  std::size_t triangles = 0;
  double area = 0.0;
  for (const ZELVisMesh* mesh : meshes) {
    triangles += mesh->GetTriangleCount();
    for (const auto& corners : CornersOf(*mesh)) {
      // Every triangle is half a unit quad standing in the plane y = 0,
      // its corners a unit apart along x or z.
      for (const ZELMathPoint& corner : corners) {
        EXPECT_EQ(corner.GetY(), 0.0);
      }
      const double dx1 = corners[1].GetX() - corners[0].GetX();
      const double dz1 = corners[1].GetZ() - corners[0].GetZ();
      const double dx2 = corners[2].GetX() - corners[0].GetX();
      const double dz2 = corners[2].GetZ() - corners[0].GetZ();
      area += std::abs(dx1 * dz2 - dz1 * dx2) / 2;
      EXPECT_LE(std::max({std::abs(dx1), std::abs(dz1), std::abs(dx2), std::abs(dz2)}), 1.0);
    }
  }
  EXPECT_EQ(triangles, 2U * Quads);
  EXPECT_EQ(area, Quads);
  const ZELCamAnimationHostSubject& subject = loaded.GetValue().Subject;
  EXPECT_EQ(subject.Centre.GetX(), Quads / 2.0);
  EXPECT_EQ(subject.Centre.GetZ(), 0.5);
  // The digest made beside the reading is the file's.
  ZELCamAnimationHostSceneDigest digest;
  digest.AddBytes(StripText());
  EXPECT_EQ(loaded.GetValue().Digest, digest.GetText());
}

// A mistake far into the file is told with its line, and of two, the first
// in the file: the pool reads the later one's piece too, maybe first.
struct LateMistakeRow {
  const char* Name;
  const char* Line; // put in place of the line that starts "f 20001 "
  const char* Reason;
};

class LateMistakes : public testing::TestWithParam<LateMistakeRow> {};

TEST_P(LateMistakes, AreToldAtTheFirstOfThemWithItsLine) {
  ZELLiveObjectGuard guard;
  std::string text = StripText();
  const auto replace = [&](const std::string& start, const std::string& by) {
    const std::size_t at = text.find(start);
    text.replace(at, text.find('\n', at) - at, by);
  };
  // The later one: a face beyond the vertices near the end.
  replace("f 110001 ", "f 1 2 999999");
  replace("f 20001 ", GetParam().Line);
  ExpectProblem(Scene::Parse(text, "."), LineOf(StripText(), "f 20001 "), GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, LateMistakes,
    testing::Values(
        LateMistakeRow{"FaceBeyondTheVertices", "f 1 2 200000",
                       "the face corner '200000' refers to vertex 200000, but 120002 vertices "
                       "come before it"},
        LateMistakeRow{"TextureCoordinateNoneComesBefore", "f 1/1 2/1 3/1",
                       "refers to texture coordinate 1, but 0 texture coordinates come before it"},
        LateMistakeRow{"CountingBackTooFar", "f -1 -2 -120003",
                       "refers to vertex -120003, but 120002 vertices come before it"},
        LateMistakeRow{"LettersInAnIndex", "f 1 2x 3", "'2x' is not a whole number"},
        LateMistakeRow{"CornersOfMixedForms", "f 1 2//1 3",
                       "refers to normal 1, but 0 normals come before it"},
        LateMistakeRow{"VertexOfFiveNumbers", "v 1 2 3 4 5", "takes 3 coordinates"},
        LateMistakeRow{"UnknownStatement", "w 1 2", "unknown statement 'w'"},
        LateMistakeRow{"ControlCharacter", "f 1 2 3\x01", "control character 0x01 at column 8"}),
    ZELHostRowName());

// A material library follows the file in the digest, wherever the file
// names it, and its material colours the faces after it.
struct MaterialLibraryRow {
  const char* Name;
  const char* Before; // the line it is named before
  std::size_t RedTriangles;
};

class MaterialLibraries : public testing::TestWithParam<MaterialLibraryRow> {};

TEST_P(MaterialLibraries, FollowTheFileInTheDigest) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  folder.Write("colours.mtl", Colours);
  std::string text = StripText();
  text.insert(text.find(GetParam().Before), "mtllib colours.mtl\nusemtl red\n");
  const auto loaded = Scene::Parse(text, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("strip.obj");
  EXPECT_TRUE(loaded.GetValue().Warnings.empty());
  std::size_t red = 0;
  for (const ZELVisMesh* mesh : ModelMeshes(*loaded.GetValue().Scene)) {
    red += mesh->GetColor() == ZELVisColor{255, 0, 0} ? mesh->GetTriangleCount() : 0;
  }
  EXPECT_EQ(red, GetParam().RedTriangles);
  ZELCamAnimationHostSceneDigest digest;
  digest.AddBytes(text);
  digest.AddBytes(Colours);
  EXPECT_EQ(loaded.GetValue().Digest, digest.GetText());
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, MaterialLibraries,
    testing::Values(MaterialLibraryRow{"OnTheFirstLine", "# a strip", 2U * Quads},
                    MaterialLibraryRow{"FarIntoTheFile", "f 110001 ", 2U * (Quads - 55000)}),
    ZELHostRowName());

} // namespace
