#pragma once
// The drawing support of a viewer: what to draw (a scene and an ordered list
// of viewpoints, one of them the main viewpoint), how (options, light
// intensity) and where (its size, and for an off-screen support the image
// it draws into).

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"
#include "Vis/Forward.h"
#include "Vis/ZELViewerPlacement.h"

#include "Image/Forward.h"

#include <cstdint>
#include <vector>

// Drawing options, bits of the mask given to SetOption.
enum ZELSupportOption : unsigned int {
  ZELSupportOption_HideInsets = 0x8,          // draw only the viewpoint that fills the picture
  ZELSupportOption_NoHighlight = 0x20000,     // highlighted meshes in their own colour
  ZELSupportOption_PlainBackground = 0x40000, // the background's top colour, no gradient
  ZELSupportOption_Antialias = 0x80000,       // edges multisampled (ZELVisAntialias)
};

// A viewer owns its own support and keeps it in step with its scene, its
// viewpoints and its graphic size; that support draws into no image. An
// off-screen support made by createSupport draws into an image. A support
// holds a reference on its scene, on each viewpoint of its list, on its main
// viewpoint and on its image; it must not outlive the viewer whose main
// viewpoint it lists, since a viewer's own main viewpoint lives as long as
// the viewer does.
//
// Picture layout: the main viewpoint fills the picture (when it is listed,
// or always when only the main viewpoint is asked for; without one the first
// listed viewpoint fills it), and every other listed viewpoint is drawn as an
// inset a quarter of the size along the bottom edge, from the right. Null
// entries of the list are empty slots and draw nothing.
//
//   auto preview = ZELRefPtr<ZELSupport>::Adopt(createSupport(viewer->GetSupport(), image));
//   if (preview) {
//     preview->Draw(); // image holds the view
//   }
class ZEL_PLATFORM_EXPORT ZELSupport : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELSupport)

public:
  ZELSupport(); // nothing to draw, no image, size 0 x 0
  ZELSupport(const ZELSupport&) = delete;
  ZELSupport& operator=(const ZELSupport&) = delete;
  ~ZELSupport() override;

  // Borrowed pointers; the setters take a reference and drop the old one.
  [[nodiscard]] ZELVisScene* GetScene() const { return Scene.Get(); }
  void SetScene(ZELVisScene* scene);
  [[nodiscard]] ZEL3DViewpoint* GetMainViewpoint() const { return MainViewpoint.Get(); }
  void SetMainViewpoint(ZEL3DViewpoint* viewpoint);

  // A copy of the ordered list of viewpoints, borrowed pointers; entries may
  // be null.
  [[nodiscard]] std::vector<ZEL3DViewpoint*> GetViewpoints() const;
  // Whether `viewpoint` is listed (null: whether the list has an empty slot).
  [[nodiscard]] bool IsListed(const ZEL3DViewpoint* viewpoint) const;
  // Lists `viewpoint` with a reference, or moves it when already listed. A
  // null viewpoint adds an empty slot. E_OUTOFMEMORY leaves the list alone.
  HRESULT AddViewpoint(ZEL3DViewpoint* viewpoint, ZELViewerPlacement placement);
  // Drops the first entry equal to `viewpoint` and its reference; S_FALSE
  // when it is not listed.
  virtual HRESULT RemoveViewpoint(ZEL3DViewpoint* viewpoint);
  void RemoveAllViewpoints();

  void GetSize(float* width, float* height) const;
  // Negative or non-finite sides count as 0.
  void SetSize(float width, float height);

  // The image an off-screen support draws into (borrowed), or null.
  [[nodiscard]] ZELPixelImage* GetImage() const { return Image.Get(); }

  // Sets (value non-zero) or clears the option bits of `mask`.
  virtual HRESULT SetOption(unsigned int mask, int value);
  [[nodiscard]] unsigned int GetOptions() const { return Options; }

  // Draws into the support's image: S_OK, or S_FALSE with nothing drawn when
  // it has no image, or E_OUTOFMEMORY.
  virtual HRESULT Draw();
  // Draws what the support shows into any non-empty image, at the image's
  // size; with `onlyMainViewpoint` non-zero the main viewpoint alone.
  HRESULT DrawPicture(ZELPixelImage& image, int onlyMainViewpoint) const;

  // Successful Draw calls in this process.
  [[nodiscard]] static std::uint64_t GetDrawCount();

  // Scale of the directional light's share of the shading; 1 is the
  // scene's own light, 0 leaves the ambient share alone.
  float LightIntensity = 1.0F;

private:
  friend ZEL_PLATFORM_EXPORT ZELSupport* createSupport(const ZELSupport& support,
                                                       ZELPixelImage* image);

  [[nodiscard]] const ZEL3DViewpoint* FindFillViewpoint(int onlyMainViewpoint) const;
  // The listed viewpoints other than `fill` as insets of the picture.
  HRESULT DrawInsets(ZELPixelImage& image, const ZEL3DViewpoint* fill) const;

  ZELRefPtr<ZELVisScene> Scene;
  ZELRefPtr<ZEL3DViewpoint> MainViewpoint;
  std::vector<ZELRefPtr<ZEL3DViewpoint>> Viewpoints; // null entries are empty slots
  float Width = 0.0F;
  float Height = 0.0F;
  unsigned int Options = 0;
  ZELRefPtr<ZELPixelImage> Image;
};

// A new off-screen support, with one reference for the caller, that shows
// what `support` shows (scene, viewpoints, main viewpoint, options, light
// intensity) and draws into `image`, whose size it takes. Null for a null or
// empty image or when memory runs out.
ZEL_PLATFORM_EXPORT ZELSupport* createSupport(const ZELSupport& support, ZELPixelImage* image);
