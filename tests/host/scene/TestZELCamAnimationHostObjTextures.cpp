// Textured OBJ scenes: texture coordinates and normals per corner, diffuse
// maps named with either separator, with options and with blanks, PNG and
// JPEG pictures, read only from the scene's folder, and Kd times the map.

#include "ZELCamAnimationHostObjScene.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "support/ZELLiveObjectGuard.h"

#include "Image/ZELPixelImage.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisTexture.h"

#include <turbojpeg.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Scene = ZELCamAnimationHostObjScene;

// A 2 x 2 picture: red, green on top; blue, white below.
constexpr std::uint8_t Checker[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                      0,   0, 255, 255, 255, 255, 255, 255};

std::string Png() {
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(2, 2, ZELPixelImage_RGBA32));
  std::copy(std::begin(Checker), std::end(Checker), image->GetPixels());
  std::vector<std::uint8_t> bytes;
  EXPECT_GE(image->EncodePNG(bytes), 0);
  return {bytes.begin(), bytes.end()};
}

// The same picture 16 times as large (JPEG smears a 2 x 2 picture), at full quality.
std::string Jpeg() {
  std::vector<std::uint8_t> rgb(32 * 32 * 3);
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 32; ++x) {
      const std::uint8_t* texel = Checker + 4 * ((y / 16) * 2 + x / 16);
      std::copy(texel, texel + 3, rgb.data() + 3 * (y * 32 + x));
    }
  }
  tjhandle jpeg = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(jpeg, rgb.data(), 32, 0, 32, TJPF_RGB, &out, &size, TJSAMP_444, 100, 0), 0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(jpeg);
  return bytes;
}

// A unit square facing up (y in the file), its corners' texture
// coordinates the picture's corners (OBJ's v runs up from the last row).
constexpr const char* Square = "mtllib skin.mtl\n"
                               "v 0 0 0\nv 1 0 0\nv 1 0 -1\nv 0 0 -1\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\n"
                               "usemtl skin\n"
                               "f 1/1/1 2/2/1 3/3/1 4/4/1\n";

struct MapRow {
  const char* Name;
  const char* MapStatement;
  bool Drawn;
  const char* Warning; // or null
};

class DiffuseMaps : public testing::TestWithParam<MapRow> {};

TEST_P(DiffuseMaps, AreReadAsNamedAndMultiplyKd) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  folder.Write("maps/skin tex.png", Png());
  folder.Write("maps/skin.jpg", Jpeg());
  folder.Write("secret.png", Png());
  folder.Write("scene/skin.mtl",
               std::string("newmtl skin\nKd 1 0.5 1\n") + GetParam().MapStatement + "\n");
  folder.Write("scene/maps/skin tex.png", Png());
  folder.Write("scene/maps/skin.jpg", Jpeg());
  const auto loaded = Scene::Parse(Square, (folder.GetPath() / "scene").string());
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("scene.obj");
  const auto& warnings = loaded.GetValue().Warnings;
  if (GetParam().Warning != nullptr) {
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(Holds(warnings.front().Describe("scene.obj"), GetParam().Warning))
        << warnings.front().Describe("scene.obj");
  } else {
    EXPECT_TRUE(warnings.empty()) << warnings.front().Describe("scene.obj");
  }
  const ZELVisScene& scene = *loaded.GetValue().Scene;
  ASSERT_EQ(scene.GetMeshCount(), 2U);
  const ZELVisMesh& square = *scene.GetMesh(1);
  EXPECT_EQ(square.GetColor(), (ZELVisColor{255, 128, 255})); // Kd, which the map multiplies
  ASSERT_TRUE(square.HasTextureCoordinates());
  ASSERT_TRUE(square.HasNormals());
  EXPECT_NEAR(square.GetNormals().front().GetZ(), 1.0F, 1e-6F); // the file's +y is up
  const ZELVisTexture* texture = square.GetMaterial().GetTexture();
  ASSERT_EQ(texture != nullptr, GetParam().Drawn);
  if (texture == nullptr) {
    return;
  }
  // The corner at the file's (0, 0, -1), (0, 1, 0) in the scene, has OBJ's
  // (0, 1): the picture's top left, red.
  const auto& points = square.GetVertices();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].GetX() == 0.0 && points[i].GetY() == 1.0) {
      const ZELMathPoint2Df uv = square.GetTextureCoordinates()[i];
      EXPECT_EQ(uv.GetX(), 0.0F);
      EXPECT_EQ(uv.GetY(), 0.0F);
      ZELVisSampler nearest;
      nearest.MagFilter = ZELVisSampler::Filter::Nearest;
      const ZELVisLinearColor texel = texture->Sample(nearest, 0.1F, 0.1F, 0.0F);
      EXPECT_GT(texel.Red, 0.95F);
      EXPECT_LT(texel.Green, 0.05F);
      EXPECT_LT(texel.Blue, 0.05F);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostObjScene, DiffuseMaps,
    testing::Values(
        MapRow{"PngWithABlankInItsName", "map_Kd maps/skin tex.png", true, nullptr},
        MapRow{"BackslashesAndOptions", "map_Kd -s 1 1 1 -o 0 0 -clamp on .\\maps\\skin tex.png",
               true, nullptr},
        MapRow{"Jpeg", "map_Kd maps/skin.jpg", true, nullptr},
        MapRow{"MapAboveTheScenesFolderIsNotRead", "map_Kd ../secret.png", false,
               "scene.obj:11: the texture map '../secret.png' of the material 'skin' is not read"},
        MapRow{"MapThatIsNoPicture", "map_Kd skin.mtl", false,
               "is neither a PNG nor a JPEG picture"}),
    ZELHostRowName());

// A texture coordinate of one number has v = 0, whatever follows it; of
// three, the third is left out. (Found by fuzzing: a "vt" of one number
// once took its v from the next line's numbers.)
TEST(ZELCamAnimationHostObjScene, TextureCoordinatesOfOneOrThreeNumbersLeaveTheRestOut) {
  ZELLiveObjectGuard guard;
  const auto loaded = Scene::Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25\nvt 0.5 0.75 0.125\n"
                                   "vt 0.625 0.375\nf 1/1 2/2 3/3\n",
                                   ".");
  ASSERT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("scene.obj");
  const ZELVisMesh& mesh = *loaded.GetValue().Scene->GetMesh(1);
  ASSERT_TRUE(mesh.HasTextureCoordinates());
  ASSERT_EQ(mesh.GetTextureCoordinates().size(), 3U);
  // OBJ's v runs up from the picture's last row, the mesh's down from its first.
  const std::array<std::array<float, 2>, 3> expected = {
      {{0.25F, 1.0F}, {0.5F, 0.25F}, {0.625F, 0.625F}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(mesh.GetTextureCoordinates()[i].GetX(), expected[i][0]) << i;
    EXPECT_EQ(mesh.GetTextureCoordinates()[i].GetY(), expected[i][1]) << i;
  }
}

} // namespace
