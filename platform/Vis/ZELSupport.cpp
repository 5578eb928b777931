/*
 * Renders a scene through an ordered list of viewpoints into an image: one viewpoint fills the
 * picture and the others are painted over its bottom edge afterwards. Draw hands its image to
 * DrawPicture, which picks the filling viewpoint; each view then goes through DrawView, which
 * takes a rasterizer from the cache, draws at the view's own size and copies the result into
 * place. createSupport makes a second support from an existing one, sharing its scene and
 * viewpoint objects but holding its own list and settings. The draw counter is one for the whole
 * process and is changed without a lock.
 */
#include "Vis/ZELSupport.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisRasterizerCache.h"
#include "Vis/ZELVisScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELSupport, ZELBaseUnknown, "ZELVis")

namespace {

std::uint64_t drawCount = 0;

// Insets are drawn only in pictures at least this big on both sides.
constexpr unsigned int MinSideForInsets = 16;

// The comparison alone turns NaN into 0; isfinite is needed for positive infinity, which would
// pass it.
float SaneSide(float side) { return std::isfinite(side) && side > 0.0F ? side : 0.0F; }

// Draws `scene` from `viewpoint` (or only the background without one) with
// `rasterizer`, at its size.
void DrawWith(ZELVisRasterizer& rasterizer, const ZELVisScene* scene,
              const ZEL3DViewpoint* viewpoint, unsigned int options, float lightIntensity) {
  const bool plain = (options & ZELSupportOption_PlainBackground) != 0U;
  // Without a viewpoint only the background is painted, so the antialias, highlight and light
  // settings have no effect there.
  if (viewpoint != nullptr) {
    rasterizer.SetViewpoint(*viewpoint);
    rasterizer.SetAntialias((options & ZELSupportOption_Antialias) != 0U
                                ? ZELVisAntialias::Multisample
                                : ZELVisAntialias::Off);
    const ZELVisHighlight highlight = (options & ZELSupportOption_NoHighlight) != 0U
                                          ? ZELVisHighlight::Hidden
                                          : ZELVisHighlight::Shown;
    rasterizer.DrawScene(scene, plain ? ZELVisBackground::Plain : ZELVisBackground::Gradient,
                         lightIntensity, highlight);
  } else if (scene != nullptr) {
    // Giving the top colour for both ends makes the background flat, which is how the plain option
    // works on this path.
    rasterizer.ClearBackground(scene->GetBackgroundTop(),
                               plain ? scene->GetBackgroundTop() : scene->GetBackgroundBottom());
  } else {
    rasterizer.ClearBackground(ZELVisRasterizer::NoSceneBackground,
                               ZELVisRasterizer::NoSceneBackground);
  }
}

// Draws `scene` from `viewpoint` (or only the background without one) at
// width x height into `image` at (x, y), with a kept rasterizer.
HRESULT DrawView(const ZELVisScene* scene, const ZEL3DViewpoint* viewpoint, unsigned int options,
                 float lightIntensity, ZELPixelImage& image, unsigned int x, unsigned int y,
                 unsigned int width, unsigned int height) {
  std::unique_ptr<ZELVisRasterizer> rasterizer = ZELVisRasterizerCache::Take(width, height);
  if (!rasterizer) {
    return E_OUTOFMEMORY;
  }
  HRESULT status = rasterizer->Resize(width, height);
  if (ZELSucceeded(status)) {
    DrawWith(*rasterizer, scene, viewpoint, options, lightIntensity);
    // Whatever failure CopyTo gives is reported as E_OUTOFMEMORY, so callers see one status for
    // it.
    status = ZELFailed(rasterizer->CopyTo(image, x, y, 1)) ? E_OUTOFMEMORY : S_OK;
  }
  // Reached after a failed Resize as well, so the rasterizer goes back to the cache on both paths.
  ZELVisRasterizerCache::Give(std::move(rasterizer));
  return status;
}

} // namespace

ZELSupport::ZELSupport() = default;

// The members release their references.
ZELSupport::~ZELSupport() = default;

void ZELSupport::SetScene(ZELVisScene* scene) { Scene = ZELRefPtr<ZELVisScene>::Retain(scene); }

// Does not list the viewpoint: one that is set here but not listed fills the picture only when the
// main viewpoint alone is asked for.
void ZELSupport::SetMainViewpoint(ZEL3DViewpoint* viewpoint) {
  MainViewpoint = ZELRefPtr<ZEL3DViewpoint>::Retain(viewpoint);
}

std::vector<ZEL3DViewpoint*> ZELSupport::GetViewpoints() const {
  std::vector<ZEL3DViewpoint*> listed;
  listed.reserve(Viewpoints.size());
  for (const ZELRefPtr<ZEL3DViewpoint>& viewpoint : Viewpoints) {
    listed.push_back(viewpoint.Get());
  }
  return listed;
}

bool ZELSupport::IsListed(const ZEL3DViewpoint* viewpoint) const {
  return std::find(Viewpoints.begin(), Viewpoints.end(), viewpoint) != Viewpoints.end();
}

HRESULT ZELSupport::AddViewpoint(ZEL3DViewpoint* viewpoint, ZELViewerPlacement placement) {
  // A null viewpoint skips the search, so each null call adds another empty slot instead of moving
  // an existing one.
  const auto listed = viewpoint != nullptr
                          ? std::find(Viewpoints.begin(), Viewpoints.end(), viewpoint)
                          : Viewpoints.end();
  if (listed != Viewpoints.end()) {
    // Already listed: move it, keeping its one reference.
    if (placement == ZELViewerPlacement_Front) {
      // Shifts only the entries before it: with A B C D, moving C to the front gives C A B D.
      // Moving B to the back, in the other branch, gives A C D B. The order of the rest is kept.
      std::rotate(Viewpoints.begin(), listed, listed + 1);
    } else {
      std::rotate(listed, listed + 1, Viewpoints.end());
    }
    return S_OK;
  }
  try {
    Viewpoints.insert(placement == ZELViewerPlacement_Front ? Viewpoints.begin() : Viewpoints.end(),
                      ZELRefPtr<ZEL3DViewpoint>::Retain(viewpoint));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY; // the reference taken for the entry went with it
  }
  return S_OK;
}

HRESULT ZELSupport::RemoveViewpoint(ZEL3DViewpoint* viewpoint) {
  // A null viewpoint matches the first empty slot, so this call also removes slots.
  const auto listed = std::find(Viewpoints.begin(), Viewpoints.end(), viewpoint);
  if (listed == Viewpoints.end()) {
    return S_FALSE;
  }
  Viewpoints.erase(listed);
  return S_OK;
}

void ZELSupport::RemoveAllViewpoints() {
  // Emptied before the references go, so a viewpoint's end never finds itself listed.
  std::vector<ZELRefPtr<ZEL3DViewpoint>> dropped;
  dropped.swap(Viewpoints);
}

void ZELSupport::GetSize(float* width, float* height) const {
  if (width != nullptr) {
    *width = Width;
  }
  if (height != nullptr) {
    *height = Height;
  }
}

void ZELSupport::SetSize(float width, float height) {
  Width = SaneSide(width);
  Height = SaneSide(height);
}

HRESULT ZELSupport::SetOption(unsigned int mask, int value) {
  Options = value != 0 ? (Options | mask) : (Options & ~mask);
  return S_OK;
}

HRESULT ZELSupport::Draw() {
  if (!Image || Image->IsEmpty()) {
    return S_FALSE;
  }
  const HRESULT status = DrawPicture(*Image, 0);
  // S_FALSE returned above for a missing or empty image is not counted, nor are direct calls of
  // DrawPicture.
  if (ZELSucceeded(status)) {
    ++drawCount;
  }
  return status;
}

std::uint64_t ZELSupport::GetDrawCount() { return drawCount; }

const ZEL3DViewpoint* ZELSupport::FindFillViewpoint(int onlyMainViewpoint) const {
  if (MainViewpoint && (onlyMainViewpoint != 0 || IsListed(MainViewpoint.Get()))) {
    return MainViewpoint.Get();
  }
  if (onlyMainViewpoint != 0) {
    return nullptr;
  }
  // Empty slots are skipped, so a list that starts with null still fills the picture from its
  // first real viewpoint.
  const auto first = std::find_if(
      Viewpoints.begin(), Viewpoints.end(),
      [](const ZELRefPtr<ZEL3DViewpoint>& viewpoint) { return static_cast<bool>(viewpoint); });
  return first != Viewpoints.end() ? first->Get() : nullptr;
}

HRESULT ZELSupport::DrawPicture(ZELPixelImage& image, int onlyMainViewpoint) const {
  if (image.IsEmpty()) {
    return E_INVALIDARG;
  }
  // The viewpoint that fills the picture, or the background alone.
  const ZEL3DViewpoint* fill = FindFillViewpoint(onlyMainViewpoint);
  // The filling view must come first because it covers the whole image and would erase the insets.
  // A null fill still paints the background.
  const HRESULT status = DrawView(Scene.Get(), fill, Options, LightIntensity, image, 0, 0,
                                  image.GetWidth(), image.GetHeight());
  if (ZELFailed(status)) {
    return status;
  }
  // Every other listed viewpoint as an inset, when insets are drawn.
  if (onlyMainViewpoint != 0 || (Options & ZELSupportOption_HideInsets) != 0U ||
      image.GetWidth() < MinSideForInsets || image.GetHeight() < MinSideForInsets) {
    return S_OK;
  }
  return DrawInsets(image, fill);
}

HRESULT ZELSupport::DrawInsets(ZELPixelImage& image, const ZEL3DViewpoint* fill) const {
  // Along the bottom edge, from the right, as long as insets fit.
  const unsigned int width = image.GetWidth();
  const unsigned int height = image.GetHeight();
  // For a 640 x 480 image the insets are 160 x 120 with a margin of 10. The right edge starts at
  // 630, so they land at x = 470, 300 and 130, all at y = 350; the edge is then 120, less than
  // 160, and the loop stops.
  const unsigned int insetWidth = width / 4;
  const unsigned int insetHeight = height / 4;
  const unsigned int margin = std::max(1U, width / 64);
  unsigned int right = width - margin; // right edge of the next inset
  for (const ZELRefPtr<ZEL3DViewpoint>& viewpoint : Viewpoints) {
    if (!viewpoint || viewpoint == fill) {
      continue;
    }
    if (right < insetWidth) {
      break;
    }
    const HRESULT insetStatus =
        DrawView(Scene.Get(), viewpoint.Get(), Options, LightIntensity, image, right - insetWidth,
                 height - margin - insetHeight, insetWidth, insetHeight);
    // The image keeps the main view and the insets already drawn when a later one fails.
    if (ZELFailed(insetStatus)) {
      return insetStatus;
    }
    // The sides are unsigned: without this test the subtraction below could wrap to a huge value
    // that passes the check at the top of the loop.
    if (right < insetWidth + margin) {
      break;
    }
    right -= insetWidth + margin;
  }
  return S_OK;
}

ZELSupport* createSupport(const ZELSupport& support, ZELPixelImage* image) {
  if (image == nullptr || image->IsEmpty()) {
    return nullptr;
  }
  auto made = ZELRefPtr<ZELSupport>::Adopt(new ZELSupport());
  if (!made) {
    return nullptr;
  }
  // What to draw and how: the same scene, viewpoints, options and light.
  made->Scene = support.Scene;
  made->MainViewpoint = support.MainViewpoint;
  try {
    // Copying the list takes a reference per viewpoint. Later changes to the source's list do not
    // show here, but moving a shared viewpoint does.
    made->Viewpoints = support.Viewpoints;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  made->Options = support.Options;
  made->LightIntensity = support.LightIntensity;
  // Where: the image, at its size.
  made->Image = ZELRefPtr<ZELPixelImage>::Retain(image);
  // Only records the size; DrawPicture reads the dimensions from the image itself.
  made->SetSize(static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
  return made.Detach();
}
