// The scene's identity: SHA-256 over framed parts, the same in every process,
// and changed by any byte of the OBJ file or of a material library it names.

#include "ZELCamAnimationHostObjScene.h"
#include "ZELCamAnimationHostSceneDigest.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Digest = ZELCamAnimationHostSceneDigest;
using Parts = std::vector<std::optional<std::string>>; // none: a file that could not be read

std::string DigestOf(const Parts& parts) {
  Digest digest;
  for (const auto& part : parts) {
    if (part) {
      digest.AddBytes(*part);
    } else {
      digest.AddMissing();
    }
  }
  return digest.GetText();
}

struct KnownRow {
  const char* Name;
  Parts Added;
  const char* Text;
};

class KnownDigests : public testing::TestWithParam<KnownRow> {};

// Computed by another SHA-256 tool over the same framing: a tag byte ('B'
// for bytes, 'M' for a missing file), the length as 8 bytes least
// significant first, then the bytes. A key kept on disk must not change
// between builds or processes.
TEST_P(KnownDigests, MatchAnyOtherSha256OfTheFramedParts) {
  EXPECT_EQ(DigestOf(GetParam().Added), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostSceneDigest, KnownDigests,
    testing::Values(
        KnownRow{"Nothing", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownRow{
            "OneFile", {"abc"}, "519207f319efbdf3efa5c710c90a3059b98ee213f900e023b5a5656cb10fae52"},
        KnownRow{"FileAndMissingLibrary",
                 {"abc", std::nullopt},
                 "025c90d712a8aca7ca73183d13e911fb66700500a995c818f574640a2317288e"}),
    ZELHostRowName());

TEST(ZELCamAnimationHostSceneDigest, PartsSplitOrMissingOtherwiseAllDiffer) {
  const std::vector<Parts> added = {
      {},          {""},
      {"", ""},    {std::nullopt},
      {"ab", "c"}, {"a", "bc"},
      {"abc"},     {"abc", std::nullopt},
      {"abc", ""}, {std::nullopt, "abc"},
  };
  std::set<std::string> texts;
  for (const Parts& parts : added) {
    texts.insert(DigestOf(parts));
  }
  EXPECT_EQ(texts.size(), added.size());
}

TEST(ZELCamAnimationHostSceneDigest, ReadingTheTextLeavesTheDigestGoingOn) {
  Digest digest;
  digest.AddBytes("abc");
  const std::string first = digest.GetText();
  EXPECT_EQ(digest.GetText(), first);
  EXPECT_EQ(first.size(), Digest::TextLength);
  digest.AddMissing();
  EXPECT_EQ(digest.GetText(), DigestOf({"abc", std::nullopt}));
}

// A tetrahedron in one material.
constexpr const char* Scene = "mtllib paint.mtl\n"
                              "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                              "usemtl red\n"
                              "f 1 2 3\nf 1 3 4\nf 1 4 2\n";
constexpr const char* Paint = "newmtl red\nKd 0.8 0.1 0.1\n";

struct SceneRow {
  const char* Name;
  const char* Obj;
  const char* Material; // null: no material library beside the scene
  bool Same;            // the identity of the unchanged scene
};

class SceneIdentities : public testing::TestWithParam<SceneRow> {};

std::string IdentityOf(const char* obj, const char* material) {
  ZELHostTestFolder folder;
  if (material != nullptr) {
    folder.Write("paint.mtl", material);
  }
  const auto loaded = ZELCamAnimationHostObjScene::Parse(obj, folder.GetPath().string());
  EXPECT_TRUE(loaded.IsOk()) << loaded.GetProblem().Describe("scene.obj");
  return loaded.IsOk() ? loaded.GetValue().Digest : std::string();
}

TEST_P(SceneIdentities, FollowEveryByteTheLoaderReads) {
  const SceneRow& row = GetParam();
  const std::string unchanged = IdentityOf(Scene, Paint);
  const std::string identity = IdentityOf(row.Obj, row.Material);
  ASSERT_EQ(identity.size(), Digest::TextLength);
  if (row.Same) {
    EXPECT_EQ(identity, unchanged);
  } else {
    EXPECT_NE(identity, unchanged);
  }
}

INSTANTIATE_TEST_SUITE_P(ZELCamAnimationHostSceneDigest, SceneIdentities,
                         testing::Values(SceneRow{"SameBytesInAnotherFolder", Scene, Paint, true},
                                         SceneRow{"VertexByteChanged",
                                                  "mtllib paint.mtl\n"
                                                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 2\n"
                                                  "usemtl red\n"
                                                  "f 1 2 3\nf 1 3 4\nf 1 4 2\n",
                                                  Paint, false},
                                         SceneRow{"MaterialByteChanged", Scene,
                                                  "newmtl red\nKd 0.9 0.1 0.1\n", false},
                                         SceneRow{"MaterialLibraryMissing", Scene, nullptr, false}),
                         ZELHostRowName());

} // namespace
