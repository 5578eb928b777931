// Cost of composing one keyframe thumbnail as the toolkit shows it: a
// translucent grid, a push button showing a 1280 x 720 picture in its 160 x 90
// icon (area-averaged once, then kept by the button), the wait animation over
// it, with and without the frame number as the button's label. The label is
// laid out, rendered and given its halo again on every composition, so its
// share shows what text costs next to the pixels of the picture.

#include "ZELBenchRatio.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGrid.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_Compose(benchmark::State& state) {
  ZELResourceLocator::SetResourceDirectory(ZEL_BENCH_RESOURCE_DIR);
  auto* grid = new ZELVidLayGrid(nullptr, ZELString("Thumbnail"));
  grid->SetRequestedMinimumDimension(ZELMathPoint2Df(160, 90));
  grid->SetColor(ZELVidColor(255, 255, 255, 25, 1.0F, 0, 0));
  unsigned char framed = 1;
  auto* button = new ZELVidCtlPushButton(grid, ZELString("Button"), framed);
  button->SetMinimumDimension(ZELMathPoint2Df(160, 90));
  button->SetIconDimension(ZELMathPoint2Df(160, 90));
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1280, 720, ZELPixelImage_RGBA32));
  for (unsigned int y = 0; y < 720; ++y) {
    for (unsigned int x = 0; x < 1280; ++x) {
      const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(y),
                                    static_cast<std::uint8_t>(x), 255};
      picture->SetPixel(x, y, rgba);
    }
  }
  button->SetTexture(picture.Get(), ZELVidState_Normal);
  if (state.range(0) != 0) {
    unsigned int centre = 1;
    unsigned int bottom = 2;
    button->SetTextAlignment(centre, bottom);
    button->SetTextFont(1);
    button->SetTextColor(ZELVidColor(0, 0, 255, 255, 1.0F, 0, 0), ZELVidState_Normal);
    button->SetLabel(ZELUnicodeString("240"));
  }
  grid->SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  auto* loading = new ZELVidGPSquare(grid, ZELString("Loading"), 0);
  loading->SetMinimumDimension(ZELMathPoint2Df(70, 70));
  loading->SetTexture(ZELString("I_RdgLiveWait.mng"));
  loading->SetAnimationOnFlag(1);
  grid->SetConstraints(loading, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 0, 0, 0));
  grid->Layout(0, 0, 160, 90);

  auto target =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
  auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
  double seconds = 0.0;
  (void)compositor->Compose(*grid, *target, seconds); // fonts and textures loaded before timing
  for (auto _ : state) {
    seconds += 0.04;
    benchmark::DoNotOptimize(compositor->Compose(*grid, *target, seconds));
  }
  compositor.Reset();
  grid->Destroy();
  ZELResourceLocator::SetResourceDirectory(std::string());
}
BENCHMARK(BM_Compose)->ArgName("label")->Arg(0)->Arg(1);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"compose, labelled / bare", "BM_Compose/label:1", "BM_Compose/label:0",
                          1.25, ZELRatioTarget::AtMost})
