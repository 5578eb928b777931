// The widget's own preview of a keyframe: the current viewer's main viewpoint
// is moved to the keyframe's camera and left there, and that view is drawn
// off-screen at 160 x 90 into the thumbnail.

#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathDirectionf.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathTransformation.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewer.h"
#include "generator/ZELCamAnimationCurrentViewer.h"

#include <new>
#include <vector>

namespace {

constexpr int MatrixCoefCount = 12;
constexpr int MatrixProperty = 0;
constexpr int ViewAngleProperty = 15;
constexpr unsigned int PreviewWidth = 160;
constexpr unsigned int PreviewHeight = 90;

// Puts `viewpoint` where the keyframe's camera is and has the viewer take it
// in again. The keyframe's matrix maps the world into the camera, so its
// inverse holds the camera's axes and position; a matrix that cannot be
// inverted is used as it is.
void PlaceAtKeyframe(ZELViewer& viewer, ZEL3DViewpoint& viewpoint,
                     const ZELCamAnimationSnapShot& keyframe) {
  static_assert(MatrixProperty == 0, "the matrix is read whether defined or not");
  double coefs[MatrixCoefCount] = {};
  (void)keyframe.GetMatrix(coefs);
  const ZELMathTransformation view(coefs, MatrixCoefCount);
  ZELMathTransformation camera;
  if (view.Inverse(camera) != 0) {
    camera.GetCoef(coefs, MatrixCoefCount);
  }
  const ZELMathDirection sight(-coefs[6], -coefs[7], -coefs[8]); // the camera looks along -z
  const ZELMathDirection up(coefs[3], coefs[4], coefs[5]);       // its second axis
  const ZELMathPoint origin(coefs[9], coefs[10], coefs[11]);     // its translation
  const ZELMathDirectionf upf(up);
  const ZELMathDirectionf sightf(sight);
  viewpoint.SetPositionAndOrientation(origin, sightf, upf);
  // Marks the viewpoint moved, so that the viewer redraws it on refresh.
  viewpoint.Modified = 1;
  if (keyframe.hasDefined(ViewAngleProperty) != 0) {
    const float viewAngle = static_cast<float>(keyframe.GetViewAngle());
    viewpoint.SetViewAngle(viewAngle);
  }
  (void)viewer.AddViewpoint(&viewpoint, ZELViewerPlacement_Front);
  viewer.RefreshViewpoint(&viewpoint);
}

// Draws the viewer's main viewpoint alone into `image`, with the scene's own
// light, a plain background, antialiasing and no selection highlight. An
// image that gets no drawing support stays undrawn.
void DrawPreview(const ZELViewer& viewer, ZELPixelImage& image) {
  auto preview = ZELRefPtr<ZELSupport>::Adopt(createSupport(viewer.GetSupport(), &image));
  if (!preview) {
    return;
  }
  // Every viewpoint but the main one goes. The walk runs over a copy, since
  // each drop changes the support's list; an empty slot ends it.
  std::vector<ZEL3DViewpoint*> listed;
  try {
    listed = preview->GetViewpoints();
  } catch (const std::bad_alloc&) {
    return;
  }
  const ZEL3DViewpoint* main = viewer.GetMainViewpoint();
  for (ZEL3DViewpoint* viewpoint : listed) {
    if (viewpoint == nullptr) {
      break;
    }
    if (viewpoint != main) {
      (void)preview->RemoveViewpoint(viewpoint);
    }
  }
  preview->LightIntensity = 1.0F;
  (void)preview->SetOption(ZELSupportOption_HideInsets, 1);
  (void)preview->SetOption(ZELSupportOption_PlainBackground, 1);
  (void)preview->SetOption(ZELSupportOption_Antialias, 1);
  (void)preview->SetOption(ZELSupportOption_NoHighlight, 1);
  (void)preview->Draw();
}

} // namespace

void ZELCamAnimationThumbnailSnapshot::SetSnapshot(ZELCamAnimationSnapShot* snapshot) {
  // The loading square is shown afresh while the preview is made.
  SetLoadingState(0);
  SetLoadingState(1);
  // Without a current viewer there is nothing to look through.
  ZELViewer* viewer = ZELCamAnimationCurrentViewer();
  if (viewer == nullptr) {
    return;
  }
  // Without a keyframe the viewer keeps the view the user left it in.
  if (snapshot != nullptr) {
    PlaceAtKeyframe(*viewer, viewer->GetMain3DViewpoint(), *snapshot);
  }
  // The preview, drawn when it gets a drawing support.
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(
      new ZELPixelImage(PreviewWidth, PreviewHeight, ZELPixelImage_RGBA32));
  if (image) {
    DrawPreview(*viewer, *image);
  }
  // The thumbnail button takes its own reference, unless the widget waits
  // for refresh; ours goes with `image`.
  SetThumbnailImage(image.Get());
}
