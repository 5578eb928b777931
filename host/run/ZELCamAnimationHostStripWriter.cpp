/*
 * Draws the dialog into an RGBA picture in memory and hands its PNG bytes to Output. Compose is
 * static and uses nothing of the writer, so a picture can be made without touching the output
 * path. Prepare and Write pass through Output's own result, and everything that fails here comes
 * back as a problem with a reason.
 */
#include "ZELCamAnimationHostStripWriter.h"

#include "ZELCamAnimationHostDialog.h"

#include "Vid/ZELVidCompositor.h"

#include <cmath>
#include <new>
#include <vector>

ZELCamAnimationHostStripWriter::ZELCamAnimationHostStripWriter(std::string path)
    : Output(std::move(path)) {}

ZELCamAnimationHostDone ZELCamAnimationHostStripWriter::Prepare() { return Output.Prepare(); }

ZELCamAnimationHostResult<ZELRefPtr<ZELPixelImage>>
ZELCamAnimationHostStripWriter::Compose(ZELCamAnimationHostDialog& dialog, std::string& warning) {
  // The dialog where it sits in the picture, with a margin all round.
  dialog.LayoutInStrip();
  const ZELVidRectangle area = dialog.GetStripRectangle();
  // The area's offset serves as the margin on both sides, and rounding up keeps a part pixel: X 8
  // and Width 100.5 give 116.5, so 117 pixels.
  const auto width = static_cast<unsigned int>(std::ceil(area.Width + 2 * area.X));
  const auto height = static_cast<unsigned int>(std::ceil(area.Height + 2 * area.Y));
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
  if (!picture || !compositor) {
    return ZELCamAnimationHostProblem{0, "the picture cannot be made: out of memory"};
  }
  // The margin in the dialog's own colour, then the dialog as the toolkit draws it.
  const ZELVidColor& background = dialog.GetColor();
  const std::uint8_t rgba[4] = {background.Red, background.Green, background.Blue, 255};
  picture->Fill(rgba);
  const HRESULT status = compositor->Compose(dialog, *picture, PictureTime);
  if (ZELFailed(status)) {
    return ZELCamAnimationHostProblem{0, "the picture cannot be drawn: out of memory"};
  }
  // S_FALSE counts as success, so the picture is still returned. The first font with a failed
  // status fills the warning; otherwise the warning is left as the caller passed it.
  if (status == S_FALSE) {
    for (int font = 0; font < 2; ++font) {
      std::string problem;
      if (ZELFailed(compositor->GetFontStatus(font, problem))) {
        warning = "labels are left out of the picture: " + problem;
        break;
      }
    }
  }
  return picture;
}

ZELCamAnimationHostDone ZELCamAnimationHostStripWriter::Write(const ZELPixelImage& picture) {
  std::vector<std::uint8_t> bytes;
  try {
    // Encoding may fail by status or by throwing; either way Output has not been given a byte yet.
    if (ZELFailed(picture.EncodePNG(bytes, CompressionLevel))) {
      return ZELCamAnimationHostProblem{0, "cannot be written: the picture cannot be encoded"};
    }
  } catch (const std::bad_alloc&) {
    return ZELCamAnimationHostProblem{0, "cannot be written: out of memory"};
  }
  return Output.Write(bytes);
}
