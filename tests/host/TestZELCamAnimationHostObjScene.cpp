// OBJ scenes: geometry turned z-up and grouped by material, and each kind of
// mistake told with its line before tinyobjloader sees the file.

#include "ZELCamAnimationHostObjScene.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include "Vis/ZELVisMesh.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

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
// The names match the pyramid's `usemtl` lines. A `Kd` component of 1 becomes 255 in the mesh's
// colour.
constexpr const char* Colours = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

// The meshes after the ground, which the scene puts first.
std::vector<const ZELVisMesh*> ModelMeshes(const ZELVisScene& scene) {
  // The pointers are borrowed from the scene and hold only as long as it lives, so callers keep
  // `loaded` in scope while they use them. A scene with nothing but the ground gives an empty
  // list.
  std::vector<const ZELVisMesh*> meshes;
  for (std::size_t i = 1; i < scene.GetMeshCount(); ++i) {
    meshes.push_back(scene.GetMesh(i));
  }
  return meshes;
}

TEST(ZELCamAnimationHostObjScene, MeshesPerMaterialStandZUp) {
  // Declared first and so destroyed last, after `loaded` and its scene are gone. The tests below
  // that use a guard keep the same order.
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  folder.Write("colours.mtl", Colours);
  // The second argument is the folder in which the `mtllib` names are looked up, so the library
  // has to be written before this call.
  const auto loaded = Scene::Parse(Pyramid, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("pyramid.obj");
  EXPECT_TRUE(loaded.GetValue().Warnings.empty());
  EXPECT_EQ(loaded.GetValue().TriangleCount, 6U); // the quad base makes two
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 2U);
  // The meshes are found by colour, which leaves their order in the scene free.
  const auto red = std::find_if(meshes.begin(), meshes.end(), [](const ZELVisMesh* mesh) {
    return mesh->GetColor() == ZELVisColor{255, 0, 0};
  });
  const auto blue = std::find_if(meshes.begin(), meshes.end(), [](const ZELVisMesh* mesh) {
    return mesh->GetColor() == ZELVisColor{0, 0, 255};
  });
  // Both searches must have succeeded before the iterators are dereferenced.
  ASSERT_NE(red, meshes.end());
  ASSERT_NE(blue, meshes.end());
  EXPECT_EQ((*red)->GetTriangleCount(), 2U);
  // The four sides write their corners in different ways: plain, with a texture index, and counted
  // backwards with a normal. With five vertices, -2, -3 and -1 mean 4, 3 and 5, so that face is a
  // side like the others and none may be lost.
  EXPECT_EQ((*blue)->GetTriangleCount(), 4U);
  // The apex, 2 up in the file, stands 2 up in the scene; its base lies on z = 0.
  double top = -1.0;
  // `top` starts below the ground, so a mesh without vertices would leave -1 and fail the check
  // after the loop.
  for (const ZELMathPoint& point : (*blue)->GetVertices()) {
    top = std::max(top, point.GetZ());
  }
  EXPECT_EQ(top, 2.0);
  // The base's vertices have y = 0 in the file, which becomes z = 0.
  for (const ZELMathPoint& point : (*red)->GetVertices()) {
    EXPECT_EQ(point.GetZ(), 0.0);
  }
  // The subject is the model's bounding box.
  const ZELCamAnimationHostSubject& subject = loaded.GetValue().Subject;
  // The model spans -1 to 1 in x and y and 0 to 2 in z, so the centre is 1 up. The radius is half
  // the box's diagonal: sqrt(12) / 2, about 1.732. The ground does not count, or the box would not
  // be the pyramid's alone.
  EXPECT_EQ(subject.Centre.GetZ(), 1.0);
  EXPECT_NEAR(subject.Radius, std::sqrt(2.0 * 2 + 2.0 * 2 + 2.0 * 2) / 2, 1e-12);
}

TEST(ZELCamAnimationHostObjScene, MissingMaterialsOnlyLoseTheirColours) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  const auto loaded = Scene::Parse(Pyramid, folder.GetPath().string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("pyramid.obj");
  ASSERT_FALSE(loaded.GetValue().Warnings.empty());
  EXPECT_TRUE(Holds(loaded.GetValue().Warnings.front(), "1: the material library colours.mtl"))
      << loaded.GetValue().Warnings.front();
  // The faces are all there, in the colour of their object.
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 1U);
  EXPECT_EQ(meshes.front()->GetTriangleCount(), 6U);
}

// Found by fuzzing: the check skipped a byte order mark before the first
// vertex, tinyobjloader did not and lost that vertex, and the loader then
// read before the vertices for the face's first corner. Both read the same
// text now, and the face is the file's first three vertices.
TEST(ZELCamAnimationHostObjScene, ByteOrderMarkBeforeTheFirstVertexKeepsIt) {
  ZELLiveObjectGuard guard;
  // Four vertices precede the face, so -4, -3 and -2 are vertices 1, 2 and 3. Were the first one
  // lost, -4 would point before the start of the list. The vertex (0, 0, 1) becomes (0, -1, 0) and
  // (1, 1, 0) becomes (1, 0, 1).
  const auto loaded =
      Scene::Parse("\xEF\xBB\xBFv 0 0 1\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2\n", ".");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("bom.obj");
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 1U);
  // (x, y, z) of the file stands at (x, -z, y).
  EXPECT_EQ(meshes.front()->GetVertices(),
            (std::vector<ZELMathPoint>{{0, -1, 0}, {1, 0, 0}, {1, 0, 1}}));
}

// A text that must not load, the line its problem names, counted from 1, and the wording to look
// for.
struct BadRow {
  const char* Name;
  const char* Text;
  int Line;
  const char* Reason;
};

class BadScenes : public testing::TestWithParam<BadRow> {};

TEST_P(BadScenes, AreToldWithTheirLine) {
  ZELLiveObjectGuard guard;
  // The folder is just a placeholder: no row names a material library.
  ExpectProblem(Scene::Parse(GetParam().Text, "."), GetParam().Line, GetParam().Reason);
}

#define ZEL_TRIANGLE "v 0 0 0\nv 1 0 0\nv 0 1 0\n"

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
        // Found by fuzzing: "2/" passed the check, and the loader then read
        // past the vertices for the index that tinyobjloader made of it.
        BadRow{"CornerEndingInASlash", ZEL_TRIANGLE "vt 0 0\nf 1/1 2/ 3/1\n", 5,
               "the face corner '2/' ends in '/'"},
        BadRow{"UnknownStatement", ZEL_TRIANGLE "hello world\nf 1 2 3\n", 4,
               "unknown statement 'hello'"},
        BadRow{"JunkBytes", ZEL_TRIANGLE "f 1 2 3\n\x7f\x45LF\n", 5, "control character 0x7F"}),
    ZELHostRowName());

#undef ZEL_TRIANGLE

TEST(ZELCamAnimationHostObjScene, UnreadableFileIsToldWithoutALine) {
  ZELHostTestFolder folder;
  // The 0 stands for no line: the file was never opened, so there is none to name.
  ExpectProblem(Scene::Read(folder / "missing.obj"), 0, "cannot be read: No such file");
}

TEST(ZELCamAnimationHostObjScene, ExampleSceneReadsWithItsMaterials) {
  ZELLiveObjectGuard guard;
  // The folder comes from a macro that must expand to a string literal, since it is joined to the
  // file name at compile time.
  const auto loaded = Scene::Read(ZEL_EXAMPLES_DIR "/lighthouse.obj");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("lighthouse.obj");
  EXPECT_TRUE(loaded.GetValue().Warnings.empty());
  EXPECT_EQ(ModelMeshes(*loaded.GetValue().Scene).size(), 5U); // five materials
}

// The scene is an object of the platform's: reading the example with its
// allocation failing gives no scene and says that memory ran out, and
// nothing stays behind.
TEST(ZELCamAnimationHostObjScene, ReadThatRunsOutOfMemoryIsToldAndLeavesNothing) {
  // An optional lets each run build its result in place and the cleanup destroy it, so nothing
  // from one run is still alive in the next.
  std::optional<ZELCamAnimationHostResult<Scene::Loaded>> loaded;
  const std::uint64_t points =
      ZELAllocationSweep("ZELCamAnimationHostObjScene::Read of the example")
          .Run([&] { loaded.emplace(Scene::Read(ZEL_EXAMPLES_DIR "/lighthouse.obj")); })
          .Check([&](const ZELAllocationStep& step) {
            // The result must be good exactly when the step's allocation did not fail: a failure
            // that went unnoticed is as wrong as one without cause. This ASSERT leaves only the
            // lambda, before the wrong side of the result is read.
            ASSERT_EQ(loaded->IsOk(), !step.Failed);
            if (step.Failed) {
              // `rfind` from position 0 can match only at the very start, so this asks whether the
              // reason begins with these words.
              EXPECT_EQ(loaded->GetProblem().Reason.rfind("out of memory", 0), 0U)
                  << loaded->GetProblem().Reason;
            } else {
              // The run without a failure must give the complete scene, the same five meshes as in
              // the test above.
              EXPECT_EQ(ModelMeshes(*loaded->GetValue().Scene).size(), 5U);
            }
          })
          .Cleanup([&] { loaded.reset(); })
          .Sweep();
  EXPECT_EQ(points, 1U); // the scene; its meshes keep their vertices in standard containers
}

} // namespace
