// Pictures drawn in tiles on several threads equal those of one thread, byte
// for byte: random scenes (solids, loose triangles crossing the near plane
// and the view's edges, highlighted meshes), random viewpoints, sizes and
// drawing options, each drawn with the render pool held to one thread and
// with it at several counts.

#include "Vis/ZELSupport.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisRenderPool.h"
#include "Vis/ZELVisScene.h"

#include "ZELVisTestPictures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using zelvistest::MakeViewpoint;
using zelvistest::SameBytes;

class Random {
public:
  explicit Random(std::uint32_t seed) : Engine(seed) {}
  double Real(double low, double high) { return std::uniform_real_distribution(low, high)(Engine); }
  unsigned int Whole(unsigned int low, unsigned int high) {
    return std::uniform_int_distribution(low, high)(Engine);
  }
  bool Coin() { return Whole(0, 1) == 1; }
  ZELMathPoint Point(double reach) {
    return {Real(-reach, reach), Real(-reach, reach), Real(-reach, reach)};
  }
  ZELVisColor Color() {
    return {static_cast<std::uint8_t>(Whole(0, 255)), static_cast<std::uint8_t>(Whole(0, 255)),
            static_cast<std::uint8_t>(Whole(0, 255))};
  }

private:
  std::mt19937 Engine;
};

// Loose triangles around the origin, some of them reaching past the camera.
ZELVisMesh LooseTriangles(Random& random, unsigned int count) {
  ZELVisMesh mesh(random.Color());
  for (unsigned int i = 0; i < count; ++i) {
    const ZELMathPoint centre = random.Point(4.0);
    const double size = random.Real(0.05, i % 16 == 0 ? 30.0 : 2.0);
    for (int corner = 0; corner < 3; ++corner) {
      const ZELMathPoint offset = random.Point(size);
      (void)mesh.AddVertex({centre.GetX() + offset.GetX(), centre.GetY() + offset.GetY(),
                            centre.GetZ() + offset.GetZ()});
    }
    (void)mesh.AddTriangle(3 * i, 3 * i + 1, 3 * i + 2);
  }
  return mesh;
}

ZELRefPtr<ZELVisScene> RandomScene(Random& random) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene) {
    return scene;
  }
  scene->SetBackgroundGradient(random.Color(), random.Color());
  scene->SetLightDirection(ZELMathDirection(random.Real(-1, 1), random.Real(-1, 1), -1.0));
  scene->SetAmbient(static_cast<float>(random.Real(0.0, 1.0)));
  const unsigned int meshes = random.Whole(1, 6);
  for (unsigned int i = 0; i < meshes; ++i) {
    const ZELMathPoint centre = random.Point(3.0);
    ZELVisMesh mesh;
    switch (random.Whole(0, 2)) {
    case 0:
      mesh = ZELVisMesh::MakeSphere(centre, random.Real(0.2, 2.0), random.Whole(2, 40),
                                    random.Whole(3, 80), random.Color());
      break;
    case 1:
      mesh = ZELVisMesh::MakeBox(centre,
                                 {centre.GetX() + random.Real(0.1, 3.0),
                                  centre.GetY() + random.Real(0.1, 3.0),
                                  centre.GetZ() + random.Real(0.1, 3.0)},
                                 random.Color());
      break;
    default:
      mesh = LooseTriangles(random, random.Whole(1, 6000));
      break;
    }
    mesh.SetHighlighted(random.Whole(0, 3) == 0);
    (void)scene->AddMesh(mesh);
  }
  return scene;
}

// Options, viewpoints and size of one drawing.
struct Drawing {
  ZELRefPtr<ZELVisScene> Scene;
  std::vector<ZELRefPtr<ZEL3DViewpoint>> Viewpoints; // the first fills the picture
  unsigned int Options = 0;
  float LightIntensity = 1.0F;
  unsigned int Width = 1;
  unsigned int Height = 1;
};

Drawing RandomDrawing(Random& random) {
  Drawing drawing;
  drawing.Scene = RandomScene(random);
  const unsigned int viewpoints = random.Whole(1, 3);
  for (unsigned int i = 0; i < viewpoints; ++i) {
    const ZELMathPoint eye = random.Point(8.0);
    drawing.Viewpoints.push_back(MakeViewpoint(
        eye, ZELMathDirection(-eye.GetX(), -eye.GetY(), -eye.GetZ()),
        ZELMathDirection(0.0, 0.0, 1.0), static_cast<float>(random.Real(10.0, 120.0))));
  }
  const unsigned int options[] = {ZELSupportOption_HideInsets, ZELSupportOption_NoHighlight,
                                  ZELSupportOption_PlainBackground, ZELSupportOption_Antialias};
  for (const unsigned int option : options) {
    drawing.Options |= random.Coin() ? option : 0U;
  }
  drawing.LightIntensity = static_cast<float>(random.Real(0.0, 1.5));
  // Mostly sizes large enough to be drawn in bands, some small and thin.
  const bool large = random.Whole(0, 3) != 0;
  drawing.Width = large ? random.Whole(200, 1400) : random.Whole(1, 200);
  drawing.Height = large ? random.Whole(200, 900) : random.Whole(1, 200);
  return drawing;
}

ZELRefPtr<ZELPixelImage> Draw(const Drawing& drawing) {
  ZELSupport support;
  support.SetScene(drawing.Scene.Get());
  support.SetMainViewpoint(drawing.Viewpoints.front().Get());
  for (const auto& viewpoint : drawing.Viewpoints) {
    (void)support.AddViewpoint(viewpoint.Get(), ZELViewerPlacement_Back);
  }
  (void)support.SetOption(drawing.Options, 1);
  support.LightIntensity = drawing.LightIntensity;
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(drawing.Width, drawing.Height, ZELPixelImage_RGBA32));
  if (image && ZELFailed(support.DrawPicture(*image, 0))) {
    return {};
  }
  return image;
}

class ZELVisRasterizerBands : public testing::Test {
protected:
  // The pool as the rest of the process expects it.
  void TearDown() override { ZELVisRenderPool::GetPool().SetThreadLimit(0); }
};

TEST_F(ZELVisRasterizerBands, RandomDrawingsMatchOneThreadsByteForByte) {
  ZELLiveObjectGuard guard;
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  const unsigned int threadCounts[] = {2, 5, 8, 0}; // 0: the machine's
  Random random(20261225);
  for (int round = 0; round < 24; ++round) {
    const Drawing drawing = RandomDrawing(random);
    ASSERT_TRUE(drawing.Scene);
    pool.SetThreadLimit(1);
    const auto alone = Draw(drawing);
    ASSERT_TRUE(alone);
    for (const unsigned int threads : threadCounts) {
      pool.SetThreadLimit(threads);
      const auto shared = Draw(drawing);
      ASSERT_TRUE(shared);
      EXPECT_TRUE(SameBytes(*alone, *shared))
          << "round " << round << ", " << drawing.Width << " x " << drawing.Height << ", options "
          << drawing.Options << ", threads " << pool.GetThreadCount();
    }
  }
  // The drawings above did run on the pool's threads.
  pool.SetThreadLimit(4);
  EXPECT_EQ(pool.GetRunningThreadCount(), 0U); // a new limit ends the threads beyond it
  ASSERT_TRUE(Draw(RandomDrawing(random)));
  EXPECT_EQ(pool.GetRunningThreadCount(), 3U);
}

// The textured and smooth-shaded scene, anti-aliased and not, from around
// it: the same bytes on 1, 2, 5 and all threads.
TEST_F(ZELVisRasterizerBands, TexturedScenesMatchOneThreadsByteForByte) {
  ZELLiveObjectGuard guard;
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  Drawing drawing;
  drawing.Scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateTexturedScene());
  ASSERT_TRUE(drawing.Scene);
  drawing.Width = 640;
  drawing.Height = 360;
  const ZELMathPoint eyes[] = {{7.0, -7.0, 4.0}, {-3.0, 6.0, 1.5}, {0.5, -1.0, 0.4}};
  for (const ZELMathPoint& eye : eyes) {
    drawing.Viewpoints = {
        MakeViewpoint(eye, ZELMathDirection(-eye.GetX(), -eye.GetY(), 0.5 - eye.GetZ()),
                      ZELMathDirection(0.0, 0.0, 1.0), 50.0F)};
    for (const unsigned int options : {0U, unsigned{ZELSupportOption_Antialias}}) {
      drawing.Options = options;
      pool.SetThreadLimit(1);
      const auto alone = Draw(drawing);
      ASSERT_TRUE(alone);
      for (const unsigned int threads : {2U, 5U, 0U}) {
        pool.SetThreadLimit(threads);
        const auto shared = Draw(drawing);
        ASSERT_TRUE(shared);
        EXPECT_TRUE(SameBytes(*alone, *shared))
            << "options " << options << ", threads " << pool.GetThreadCount();
      }
    }
  }
}

// Each case is a drawing that a band edge can cut badly: triangles thinner
// than a row, edges along a band's first or last row.
struct BandEdgeCase {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
  unsigned int Triangles;
};

class ZELVisRasterizerBandEdges : public testing::TestWithParam<BandEdgeCase> {
protected:
  // The pool as the rest of the process expects it.
  void TearDown() override { ZELVisRenderPool::GetPool().SetThreadLimit(0); }
};

TEST_P(ZELVisRasterizerBandEdges, SliversAcrossBandsMatchOneThread) {
  const BandEdgeCase& row = GetParam();
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(scene);
  // Long horizontal slivers a fraction of a row high at rows that fall on
  // and between band edges, and a fan of thin spokes through the centre.
  ZELVisMesh mesh(ZELVisColor{250, 250, 250});
  for (unsigned int i = 0; i < row.Triangles; ++i) {
    const double y = -1.0 + 2.0 * i / row.Triangles;
    const double x = i % 2 == 0 ? -1.2 : 1.2;
    const unsigned int first = static_cast<unsigned int>(mesh.GetVertexCount());
    (void)mesh.AddVertex({x, 0.0, y});
    (void)mesh.AddVertex({-x, 0.0, y + 0.003});
    (void)mesh.AddVertex({0.0, 0.0, -y});
    (void)mesh.AddTriangle(first, first + 1, first + 2);
  }
  ASSERT_EQ(scene->AddMesh(mesh), S_OK);
  Drawing drawing;
  drawing.Scene = scene;
  drawing.Viewpoints.push_back(MakeViewpoint({0.0, -3.0, 0.0}, ZELMathDirection(0.0, 1.0, 0.0),
                                             ZELMathDirection(0.0, 0.0, 1.0), 60.0F));
  drawing.Width = row.Width;
  drawing.Height = row.Height;
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(1);
  const auto alone = Draw(drawing);
  pool.SetThreadLimit(6);
  const auto shared = Draw(drawing);
  ASSERT_TRUE(alone && shared);
  EXPECT_TRUE(SameBytes(*alone, *shared));
}

const BandEdgeCase BandEdgeCases[] = {
    {"FewTrianglesOnALargePicture", 1280, 720, 40},
    {"ManyTrianglesOnASmallPicture", 160, 90, 5000},
    {"RowsNotAMultipleOfTheBands", 257, 263, 700},
    {"OneColumn", 1, 700, 5000},
    {"OneRowPerBand", 300, 24, 5000},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisRasterizerBandEdges, testing::ValuesIn(BandEdgeCases),
                         [](const testing::TestParamInfo<BandEdgeCase>& param) {
                           return std::string(param.param.Name);
                         });

} // namespace
