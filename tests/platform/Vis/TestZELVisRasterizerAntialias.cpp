// Anti-aliasing against a reference with 64 samples per pixel: the default
// scene at 1280 x 720, drawn multisampled, and drawn at 8 x 8 times the
// size (in pieces of 1280 x 720, as a poster) and area-averaged.

#include "Vis/ZELViewer.h"
#include "Vis/ZELVisRasterizer.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Both sides must be multiples of Factor, so that each 1280 x 720 piece of the enlarged picture
// covers whole pixels, here 160 x 90 of them.
constexpr unsigned int Width = 1280;
constexpr unsigned int Height = 720;
constexpr unsigned int Factor = 8; // the reference's samples per pixel along each side

// Reference and measured pictures both go through here, so they share viewpoint, background and
// light. The main viewpoint is dereferenced unchecked; the test asserts it first.
void Draw(ZELVisRasterizer& rasterizer, const ZELViewer& viewer) {
  rasterizer.SetViewpoint(*viewer.GetMainViewpoint());
  rasterizer.DrawScene(viewer.GetScene(), ZELVisBackground::Gradient, 1.0F, ZELVisHighlight::Shown);
}

// The reference: per pixel, the red, green and blue sums of its 64 samples.
std::vector<std::uint32_t> Reference(const ZELViewer& viewer) {
  // A sum reaches at most 64 * 255 = 16320, far inside 32 bits.
  std::vector<std::uint32_t> sums(std::size_t{Width} * Height * 3, 0);
  ZELVisRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Resize(Width, Height), S_OK);
  for (unsigned int row = 0; row < Factor; ++row) {
    for (unsigned int column = 0; column < Factor; ++column) {
      // The offsets are in pixels of the whole 10240 x 5760 picture, so the 64 pieces tile it
      // without gap or overlap.
      EXPECT_EQ(
          rasterizer.SetPictureArea(Width * Factor, Height * Factor, column * Width, row * Height),
          S_OK);
      Draw(rasterizer, viewer);
      for (unsigned int y = 0; y < Height; ++y) {
        for (unsigned int x = 0; x < Width; ++x) {
          std::uint8_t rgba[4];
          rasterizer.GetPixel(x, y, rgba);
          const std::size_t pixel = std::size_t{row * Height / Factor + y / Factor} * Width +
                                    column * Width / Factor + x / Factor;
          for (std::size_t k = 0; k < 3; ++k) {
            sums[pixel * 3 + k] += rgba[k];
          }
        }
      }
    }
  }
  return sums;
}

double RootMeanSquareError(ZELVisAntialias antialias, const ZELViewer& viewer,
                           const std::vector<std::uint32_t>& reference) {
  ZELVisRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Resize(Width, Height), S_OK);
  rasterizer.SetAntialias(antialias);
  Draw(rasterizer, viewer);
  double sum = 0.0;
  for (unsigned int y = 0; y < Height; ++y) {
    for (unsigned int x = 0; x < Width; ++x) {
      std::uint8_t rgba[4];
      rasterizer.GetPixel(x, y, rgba);
      for (std::size_t k = 0; k < 3; ++k) {
        // Dividing by a double keeps the mean's fraction and makes the subtraction signed. A sum
        // of 6400 is a mean of 100.0, so a drawn 103 adds 9.
        const double error =
            rgba[k] - reference[(std::size_t{y} * Width + x) * 3 + k] / double{Factor * Factor};
        sum += error * error;
      }
    }
  }
  // The mean is over the three colour channels; alpha is not compared.
  return std::sqrt(sum / (double{Width} * Height * 3));
}

TEST(ZELVisRasterizerAntialias, MultisamplingComesWithinItsBoundOfSixtyFourSamples) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer && viewer->GetScene() != nullptr && viewer->GetMainViewpoint() != nullptr);
  const std::vector<std::uint32_t> reference = Reference(*viewer);
  const double plain = RootMeanSquareError(ZELVisAntialias::Off, *viewer, reference);
  const double multisampled = RootMeanSquareError(ZELVisAntialias::Multisample, *viewer, reference);
  // In steps of the 0 to 255 channel range. The next check is relative: with a plain error of 1.0
  // it demands less than 0.6.
  EXPECT_LE(multisampled, 0.8);
  EXPECT_LT(multisampled, plain * 0.6) << "plain " << plain;
  RecordProperty("plain", std::to_string(plain));
  RecordProperty("multisampled", std::to_string(multisampled));
  std::printf("root mean square error against 64 samples: plain %.3f, multisampled %.3f\n", plain,
              multisampled);
}

} // namespace
