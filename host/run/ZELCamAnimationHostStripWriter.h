#pragma once
// The keyframe strip as a picture: the dialog laid out in the strip and drawn
// by the toolkit's compositor over the dialog's background, then written as
// one PNG picture where the output says (ZELCamAnimationHostOutput).
//
//   ZELCamAnimationHostStripWriter writer(options.OutputPath);
//   writer.Prepare();                  // fails early for a path that cannot be written
//   auto picture = writer.Compose(*dialog, warning);
//   writer.Write(*picture.GetValue());

#include "ZELCamAnimationHostOutput.h"
#include "ZELCamAnimationHostResult.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <string>

class ZELCamAnimationHostDialog;

class ZELCamAnimationHostStripWriter {
public:
  // zlib's level for the picture: small files, still written at once.
  static constexpr int CompressionLevel = 6;
  // The moment of the toolkit's animations that the picture shows.
  static constexpr double PictureTime = 0.0;

  explicit ZELCamAnimationHostStripWriter(std::string path);

  [[nodiscard]] ZELCamAnimationHostDone Prepare();
  [[nodiscard]] const ZELCamAnimationHostOutput& GetOutput() const { return Output; }
  // The picture of the dialog; `warning` tells what the compositor left out
  // (labels without their font), or is left empty.
  [[nodiscard]] static ZELCamAnimationHostResult<ZELRefPtr<ZELPixelImage>>
  Compose(ZELCamAnimationHostDialog& dialog, std::string& warning);
  [[nodiscard]] ZELCamAnimationHostDone Write(const ZELPixelImage& picture);

private:
  ZELCamAnimationHostOutput Output;
};
