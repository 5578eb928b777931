// glTF scenes: the same scene in its three forms, node transforms and the
// turn from y-up to z-up, every kind of broken file told by its part, names
// of files outside the scene's folder refused, and the memory limit. The
// files are written by tests/host/gltf/make_gltf.py.

#include "ZELCamAnimationHostGltfScene.h"

#include "ZELCamAnimationHostApplication.h"
#include "ZELCamAnimationHostBuiltInAnimation.h"
#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"
#include "ZELCamAnimationHostTinyGltf.h"
#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "support/ZELLiveObjectGuard.h"

#include "Image/ZELPixelImage.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Scene = ZELCamAnimationHostGltfScene;

const std::string Folder = ZEL_GLTF_DIR;

// The meshes after the ground, which the scene puts first.
std::vector<const ZELVisMesh*> ModelMeshes(const ZELVisScene& scene) {
  std::vector<const ZELVisMesh*> meshes;
  for (std::size_t i = 1; i < scene.GetMeshCount(); ++i) {
    meshes.push_back(scene.GetMesh(i));
  }
  return meshes;
}

// The mesh of that base colour: the material's factor, in linear light,
// times the mesh colour, in sRGB.
const ZELVisMesh* MeshOfColour(const ZELVisScene& scene, const ZELVisLinearColor& factor) {
  for (const ZELVisMesh* mesh : ModelMeshes(scene)) {
    const ZELVisLinearColor base = mesh->GetBaseColor();
    if (std::abs(base.Red - factor.Red) < 5e-3F && std::abs(base.Green - factor.Green) < 5e-3F &&
        std::abs(base.Blue - factor.Blue) < 5e-3F && base.Alpha == factor.Alpha) {
      return mesh;
    }
  }
  return nullptr;
}

// The scene's picture from the built-in animation's first keyframe.
std::vector<std::uint8_t> PictureOf(const ZELCamAnimationHostLoadedScene& loaded) {
  const auto application =
      ZELCamAnimationHostApplication::Start(*loaded.Scene, 320, 180, ZELUnicodeString("tower"));
  const auto keyframes = ZELCamAnimationHostBuiltInAnimation::Make(loaded.Subject);
  ZELCamAnimationHostCameraPlacement::Apply(*keyframes.front().Snapshot, application->GetViewer());
  ZELVisPrintSupport print;
  print.ShowOnlyMainViewpoint(1);
  auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
      print.GeneratePicture(application->GetViewer().GetSupport(), 320, 180));
  const std::uint8_t* pixels = picture->GetPixels();
  return {pixels, pixels + picture->GetByteSize()};
}

TEST(ZELCamAnimationHostGltfScene, ExternalEmbeddedAndBinaryFormsDrawTheSamePicture) {
  ZELLiveObjectGuard guard;
  std::vector<std::uint8_t> first;
  for (const char* name : {"tower.gltf", "tower-embedded.gltf", "tower.glb"}) {
    const auto loaded = Scene::Read(Folder + "/" + name);
    ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe(name);
    EXPECT_EQ(loaded.GetValue().TriangleCount, 16U) << name; // 12 box, 2 fan, 2 strip
    const std::vector<std::uint8_t> picture = PictureOf(loaded.GetValue());
    if (first.empty()) {
      first = picture;
      // Not the sky alone: the box is in the picture.
      EXPECT_GT(std::count(picture.begin(), picture.end(), std::uint8_t{0}), 1000) << name;
    } else {
      EXPECT_TRUE(picture == first) << name << " draws another picture";
    }
  }
}

// The box is a child of the slab, lifted 1 (y up) and turned a quarter
// about y: its corner (0.5, 1, 0.5) stands at (0.5, 2, -0.5) in the file's
// axes, which is (0.5, 0.5, 2) in the scene's, z up.
TEST(ZELCamAnimationHostGltfScene, NodesTransformsReachTheirChildrenAndYUpBecomesZUp) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Read(Folder + "/tower.glb");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("tower.glb");
  const ZELVisMesh* box = MeshOfColour(*loaded.GetValue().Scene, {1, 0, 0, 1});
  const ZELVisMesh* slab = MeshOfColour(*loaded.GetValue().Scene, {0, 0.5F, 0, 1});
  ASSERT_NE(box, nullptr);
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(box->GetTriangleCount(), 12U);
  EXPECT_EQ(slab->GetTriangleCount(), 4U);
  const auto near = [](const ZELMathPoint& a, const ZELMathPoint& b) {
    return std::abs(a.GetX() - b.GetX()) < 1e-6 && std::abs(a.GetY() - b.GetY()) < 1e-6 &&
           std::abs(a.GetZ() - b.GetZ()) < 1e-6;
  };
  const auto& corners = box->GetVertices();
  EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const ZELMathPoint& p) {
    return near(p, {0.5, 0.5, 2.0});
  }));
  for (const ZELMathPoint& p : corners) {
    EXPECT_GE(p.GetZ(), 1.0 - 1e-9); // lifted by its node
  }
  // The slab's corner (2, 0, 2) of the file lies on the ground at (2, -2, 0).
  const auto& slabCorners = slab->GetVertices();
  EXPECT_TRUE(std::any_of(slabCorners.begin(), slabCorners.end(), [&](const ZELMathPoint& p) {
    return near(p, {2.0, -2.0, 0.0});
  }));
  // The line primitive is left out, and said once.
  ASSERT_EQ(loaded.GetValue().Warnings.size(), 1U);
  EXPECT_EQ(loaded.GetValue().Warnings.front().Reason, "points and lines are not drawn");
}

struct BrokenRow {
  const char* Name;
  const char* File;
  const char* Reason;
};

class BrokenFiles : public testing::TestWithParam<BrokenRow> {};

TEST_P(BrokenFiles, AreToldByTheirPart) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Read(Folder + "/broken/" + GetParam().File);
  ExpectProblem(loaded, 0, GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostGltfScene, BrokenFiles,
    testing::Values(
        BrokenRow{"AccessorBeyondItsView", "accessor-beyond-its-view.gltf",
                  "/accessors/0: its 1000 elements reach beyond the 96 bytes of its buffer view"},
        BrokenRow{"AccessorNotInTheFile", "accessor-not-in-the-file.gltf",
                  "/meshes/1/primitives/0: its indices accessor 40 is not in the file"},
        BrokenRow{"IndexBeyondTheVertices", "index-beyond-the-vertices.gltf",
                  "/accessors/1: index 6 (element 7) beyond the 5 vertices of "
                  "/meshes/1/primitives/0"},
        BrokenRow{"NodeCycle", "node-cycle.gltf", "the node is its own ancestor (a cycle)"},
        BrokenRow{"NodeOfTwoParents", "node-of-two-parents.gltf",
                  "/nodes/2: its child 1 is its own ancestor or has another parent"},
        BrokenRow{"NoScene", "no-scene.gltf", "/scenes: the file holds no scene"},
        BrokenRow{"WrongJsonType", "wrong-json-type.gltf",
                  "/accessors/0: 'count' property is not a positive integer"},
        BrokenRow{"WrongJsonTypeInABinaryFile", "wrong-json-type.glb",
                  "/accessors/3: 'count' property is not a positive integer"},
        BrokenRow{"WrongJsonTypeInAView", "wrong-json-type-in-a-view.gltf",
                  "/bufferViews/1: 'byteLength' property is not a positive integer"},
        BrokenRow{"MissingRequiredProperty", "missing-required-property.gltf",
                  "/accessors/2: 'type' property is missing"},
        BrokenRow{"MissingBuffer", "missing-buffer.gltf",
                  "the file 'gone.bin' that the scene names is no file in the scene's folder"},
        BrokenRow{"MissingImage", "missing-image.gltf", "/images/0: the picture 'gone.png'"},
        BrokenRow{"RequiredExtension", "required-extension.gltf",
                  "/extensionsRequired: the scene needs the extension "
                  "'KHR_draco_mesh_compression', which is not supported"},
        BrokenRow{"NanPosition", "nan-position.gltf", "/accessors/0: the position 0 is not finite"},
        BrokenRow{"BufferByAbsolutePath", "buffer-by-absolute-path.gltf",
                  "the file '/etc/passwd' that the scene names is not read"},
        BrokenRow{"BufferAboveTheFolder", "buffer-above-the-folder.gltf",
                  "the file '../tower.bin' that the scene names is not read"},
        BrokenRow{"BufferAboveTheFolderEscaped", "buffer-above-the-folder-escaped.gltf",
                  "the file '../tower.bin' that the scene names is not read"},
        BrokenRow{"BufferByScheme", "buffer-by-scheme.gltf",
                  "the file 'file:///etc/passwd' that the scene names is not read"},
        BrokenRow{"ImageAboveTheFolder", "image-above-the-folder.gltf",
                  "the file '../secret.png' that the scene names is not read"}),
    ZELHostRowName());

TEST(ZELCamAnimationHostGltfScene, MemoryLimitStopsTheReading) {
  ZELLiveObjectGuard guard;
  const auto whole = Scene::Read(Folder + "/tower.glb");
  ASSERT_TRUE(whole.IsOk());
  const std::uint64_t counted = whole.GetValue().Bytes;
  ExpectProblem(Scene::Read(Folder + "/tower.glb", counted - 1), 0, "the scene needs more than ");
  EXPECT_TRUE(Scene::Read(Folder + "/tower.glb", counted).IsOk());
}

} // namespace

namespace {

// A quad with a 2 x 2 texture (red, green / blue, white): each corner of
// the quad, at its place in the scene, reads the texel of its own corner
// of the picture, through the file's sampler, material and alpha mode.
TEST(ZELCamAnimationHostGltfScene, TexturedQuadHasEachTexelAtItsCorner) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Read(Folder + "/textured-quad.glb");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("textured-quad.glb");
  const auto meshes = ModelMeshes(*loaded.GetValue().Scene);
  ASSERT_EQ(meshes.size(), 1U);
  const ZELVisMesh& quad = *meshes.front();
  ASSERT_TRUE(quad.HasTextureCoordinates());
  ASSERT_TRUE(quad.HasNormals());
  const ZELVisMaterial& material = quad.GetMaterial();
  ASSERT_NE(material.GetTexture(), nullptr);
  EXPECT_EQ(material.GetAlphaMode(), ZELVisMaterial::AlphaMode::Mask);
  EXPECT_EQ(material.GetAlphaCutoff(), 0.25F);
  EXPECT_EQ(material.GetSidedness(), ZELVisMaterial::Sidedness::TwoSided);
  EXPECT_EQ(material.GetSampler().WrapS, ZELVisSampler::Wrap::ClampToEdge);
  EXPECT_EQ(material.GetSampler().WrapT, ZELVisSampler::Wrap::MirroredRepeat);
  EXPECT_EQ(material.GetSampler().MagFilter, ZELVisSampler::Filter::Nearest);
  // The quad stands up: the file's (x, y, 0) is the scene's (x, 0, y); its
  // normal, the file's +z, is the scene's -y.
  EXPECT_NEAR(quad.GetNormals().front().GetY(), -1.0F, 1e-6F);
  // Its vertex colours, linear in the file, in sRGB bytes.
  ASSERT_TRUE(quad.HasVertexColors());
  EXPECT_EQ(
      quad.GetVertexColors(),
      (std::vector<ZELVisVertexColor>{
          {255, 255, 255, 255}, {188, 188, 188, 255}, {255, 0, 0, 255}, {255, 255, 255, 128}}));
  const struct {
    double X;
    double Z;
    ZELVisLinearColor Texel;
  } corners[] = {
      {0, 1, {1, 0, 0, 1}}, {1, 1, {0, 1, 0, 1}}, {0, 0, {0, 0, 1, 1}}, {1, 0, {1, 1, 1, 1}}};
  for (const auto& corner : corners) {
    const auto& points = quad.GetVertices();
    const auto at = std::find_if(points.begin(), points.end(), [&](const ZELMathPoint& p) {
      return p.GetX() == corner.X && p.GetY() == 0.0 && p.GetZ() == corner.Z;
    });
    ASSERT_NE(at, points.end()) << corner.X << " " << corner.Z;
    const ZELMathPoint2Df uv =
        quad.GetTextureCoordinates()[static_cast<std::size_t>(at - points.begin())];
    // A quarter texel in from the corner, inside the corner's texel.
    const float u = uv.GetX() + (uv.GetX() < 0.5F ? 0.25F : -0.25F);
    const float v = uv.GetY() + (uv.GetY() < 0.5F ? 0.25F : -0.25F);
    EXPECT_EQ(material.GetTexture()->Sample(material.GetSampler(), u, v, 0.0F), corner.Texel)
        << "corner " << corner.X << " " << corner.Z;
  }
}

} // namespace

namespace {

// The digest covers the external buffer: the same .gltf beside a buffer
// changed by one byte is another scene.
TEST(ZELCamAnimationHostGltfScene, DigestCoversTheFilesTheSceneNames) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  const auto gltf = ZELCamAnimationHostTextFile::Read(Folder + "/tower.gltf", 1 << 20);
  auto bin = ZELCamAnimationHostTextFile::Read(Folder + "/tower.bin", 1 << 20);
  ASSERT_TRUE(gltf.IsOk() && bin.IsOk());
  folder.Write("tower.gltf", gltf.GetValue());
  folder.Write("tower.bin", bin.GetValue());
  const auto first = Scene::Read(folder / "tower.gltf");
  ASSERT_TRUE(first.IsOk()) << first.GetProblem().Describe("tower.gltf");
  bin.GetValue()[200] = static_cast<char>(bin.GetValue()[200] ^ 1);
  folder.Write("tower.bin", bin.GetValue());
  const auto second = Scene::Read(folder / "tower.gltf");
  ASSERT_TRUE(second.IsOk()) << second.GetProblem().Describe("tower.gltf");
  EXPECT_NE(first.GetValue().Digest, second.GetValue().Digest);
  EXPECT_EQ(Scene::Read(Folder + "/tower.gltf").GetValue().Digest, first.GetValue().Digest);
}

// The scene's identity is the digest of the file's own bytes, then of each
// file it names in the order they are read, whatever threads work it out.
TEST(ZELCamAnimationHostGltfScene, DigestIsOfTheFileThenOfTheFilesItNames) {
  ZELLiveObjectGuard guard;
  const auto text = ZELCamAnimationHostTextFile::Read(Folder + "/tower.gltf", 1 << 20);
  const auto bin = ZELCamAnimationHostTextFile::Read(Folder + "/tower.bin", 1 << 20);
  const auto glb = ZELCamAnimationHostTextFile::Read(Folder + "/tower.glb", 1 << 20);
  ASSERT_TRUE(text.IsOk() && bin.IsOk() && glb.IsOk());
  ZELCamAnimationHostSceneDigest separate;
  separate.AddBytes(text.GetValue());
  separate.AddBytes(bin.GetValue());
  ZELCamAnimationHostSceneDigest binary;
  binary.AddBytes(glb.GetValue());
  const auto withBuffer = Scene::Read(Folder + "/tower.gltf");
  const auto inOne = Scene::Read(Folder + "/tower.glb");
  ASSERT_TRUE(withBuffer.IsOk() && inOne.IsOk());
  EXPECT_EQ(withBuffer.GetValue().Digest, separate.GetText());
  EXPECT_EQ(inOne.GetValue().Digest, binary.GetText());
}

// What a reader does beside the digest sees the file read and checked,
// once; what it throws comes out of the read, and a broken file never
// reaches it.
TEST(ZELCamAnimationHostGltfScene, WorkBesideTheDigestSeesTheCheckedFile) {
  ZELLiveObjectGuard guard;
  ZELCamAnimationHostSceneMemory memory;
  int calls = 0;
  std::size_t meshes = 0;
  const auto file = ZELCamAnimationHostGltfFile::Read(
      Folder + "/tower.gltf", memory, [&](const ZELCamAnimationHostGltfFile& read) {
        ++calls;
        meshes = read.GetModel().meshes.size();
        EXPECT_TRUE(read.GetDigest().empty());
      });
  ASSERT_TRUE(file.IsOk()) << file.GetProblem().Describe("tower.gltf");
  EXPECT_EQ(calls, 1);
  EXPECT_GT(meshes, 0U);
  EXPECT_EQ(file.GetValue().GetDigest().size(), ZELCamAnimationHostSceneDigest::TextLength);
  EXPECT_THROW((void)ZELCamAnimationHostGltfFile::Read(
                   Folder + "/tower.glb", memory,
                   [](const ZELCamAnimationHostGltfFile&) {
                     throw ZELCamAnimationHostSceneMemory::Exceeded();
                   }),
               ZELCamAnimationHostSceneMemory::Exceeded);
  const auto broken = ZELCamAnimationHostGltfFile::Parse(
      "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"../outside.bin\","
      "\"byteLength\":4}]}",
      Folder, memory, [&](const ZELCamAnimationHostGltfFile&) { ++calls; });
  EXPECT_FALSE(broken.IsOk());
  EXPECT_EQ(calls, 1);
}

} // namespace
