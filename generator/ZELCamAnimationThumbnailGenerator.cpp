#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Image/ZELPixelImage.h"
#include "Prd/ZELIAlias.h"
#include "Prd/ZELIPrdObject.h"
#include "Rba/ZELRbaCacheAdministrator.h"
#include "Rba/ZELRbaCacheRecord.h"
#include "Rba/ZELRbaLiveUIServices.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "generator/ZELCamAnimationCurrentViewer.h"
#include "generator/ZELCamAnimationPropertyTable.h"
#include "generator/ZELCamAnimationThumbnailKey.h"

#include <array>

namespace {

// The cache text under which every thumbnail is stored.
constexpr const char* CacheText = ".animation";

// IEEE comparison: unequal or unordered. A NaN always differs; +0 and -0 do not.
bool Differ(double accumulated, double keyframe) { return !(accumulated == keyframe); }

// Copies the keyframe's whole array at the first element that differs.
template <std::size_t Size>
void MergeArray(ZELCamAnimationSnapShot& accumulated, const ZELCamAnimationSnapShot& keyframe,
                const std::array<double, Size>& fill,
                HRESULT (ZELCamAnimationSnapShot::*get)(double*) const,
                HRESULT (ZELCamAnimationSnapShot::*set)(const double*)) {
  std::array<double, Size> accumulatedValues = fill;
  std::array<double, Size> keyframeValues = fill;
  (void)(accumulated.*get)(accumulatedValues.data());
  (void)(keyframe.*get)(keyframeValues.data());
  for (std::size_t i = 0; i < Size; ++i) {
    if (Differ(accumulatedValues[i], keyframeValues[i])) {
      (void)(accumulated.*set)(keyframeValues.data());
      return;
    }
  }
}

// A graphic size in pixels, truncated toward zero. Sizes that have no pixel
// count (negative, NaN, beyond the unsigned range) become 0, which the print
// support refuses, instead of an undefined conversion.
unsigned int ToPixelCount(float size) {
  if (!(size >= 0.0F) || size >= 4294967296.0F) {
    return 0;
  }
  return static_cast<unsigned int>(size);
}

// The product label: the alias of the root product's reference, or "PRD".
// Every interface obtained is released once, innermost first.
ZELUnicodeString FindProductLabel() {
  ZELUnicodeString productLabel("PRD");
  ZELRefPtr<ZELIPrdObject> rootProduct;
  (void)ZELRbaPLMServices::GetRootProduct(rootProduct.Out());
  if (!rootProduct) {
    return productLabel;
  }
  ZELRefPtr<ZELIPrdObject> reference;
  const HRESULT status = rootProduct->GetReferenceObject(reference.OutVoid(), IID_ZELIPrdObject);
  if (status >= 0 && reference) {
    ZELRefPtr<ZELIAlias> alias;
    if (reference->QueryInterface(IID_ZELIAlias, alias.OutVoid()) >= 0 && alias) {
      productLabel = alias->GetAlias();
    }
  }
  return productLabel;
}

// The key descriptor of the scene as it stands, `camera` and `accumulated`:
// the product label, the dome image that the environment leads to (the
// environment's name itself stays out), the camera text and the properties.
ZELUnicodeString DescribeKey(ZELICamera* camera, ZELCamAnimationSnapShot* accumulated) {
  ZELViewer* viewer = ZELCamAnimationCurrentViewer();
  const ZELUnicodeString productLabel = FindProductLabel();
  const ZELString environment =
      viewer != nullptr ? viewer->GetInfiniteEnvironmentRootName() : ZELString("Custom");
  // The ambience is unused; the "DomeImage" setting stands in for the custom
  // environment and for a missing dome image.
  ZELString ambience;
  ZELString domeImage;
  (void)ZELRbaLiveUIServices::RetrieveAssociatedAmbience(environment, ambience, domeImage);
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  if (manager != nullptr && (environment == "Custom" || domeImage.GetLengthInChar() == 0)) {
    (void)manager->GetSettingValue(ZELString(ZELRbaSettingManager::DomeImage.Name), domeImage);
  }
  const ZELUnicodeString domeImageName(domeImage.CastToCharPtr());
  return BuildKeyDescriptor(productLabel, domeImageName, camera, accumulated);
}

// What the cache records of a thumbnail: the descriptor its key was hashed
// from and the size the current viewer would render it at (0 x 0 without a
// viewer, which no file has).
ZELRbaCacheRecord RecordOf(const ZELUnicodeString& descriptor) {
  float width = 0.0F;
  float height = 0.0F;
  if (ZELViewer* viewer = ZELCamAnimationCurrentViewer(); viewer != nullptr) {
    viewer->GetGraphicSize(&width, &height);
  }
  return {descriptor.View(), ToPixelCount(width), ToPixelCount(height)};
}

} // namespace

ZELCamAnimationThumbnailGenerator::ZELCamAnimationThumbnailGenerator() = default;

ZELCamAnimationThumbnailGenerator::ZELCamAnimationThumbnailGenerator(
    const ZELCamAnimationThumbnailGenerator& other)
    : ZELBaseUnknown(other), AccumulatedSnapshot(other.AccumulatedSnapshot) {
  if (AccumulatedSnapshot != nullptr) {
    AccumulatedSnapshot->AddRef();
  }
}

ZELCamAnimationThumbnailGenerator&
ZELCamAnimationThumbnailGenerator::operator=(const ZELCamAnimationThumbnailGenerator& other) {
  if (this == &other) {
    return *this;
  }
  ZELBaseUnknown::operator=(other);
  // Take the new reference before dropping the old one: when both already
  // share the snapshot, it never reaches zero on the way.
  ZELCamAnimationSnapShot* held = AccumulatedSnapshot;
  AccumulatedSnapshot = other.AccumulatedSnapshot;
  if (AccumulatedSnapshot != nullptr) {
    AccumulatedSnapshot->AddRef();
  }
  if (held != nullptr) {
    held->Release();
  }
  return *this;
}

ZELCamAnimationThumbnailGenerator::~ZELCamAnimationThumbnailGenerator() {
  if (AccumulatedSnapshot != nullptr) {
    AccumulatedSnapshot->Release();
  }
}

ZELPixelImage* ZELCamAnimationThumbnailGenerator::GetThumbnail(ZELICamera* camera,
                                                               ZELCamAnimationSnapShot* snapshot,
                                                               int firstInteger, int secondInteger,
                                                               unsigned char generate) {
  // A cache administrator for this call, released when the call returns;
  // without one there is no cache to read, so nothing else happens.
  auto cache = ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator());
  if (!cache) {
    return nullptr;
  }
  // GetKey's steps, keeping the descriptor: the cache checks what a file
  // under the key was made from, and its size, before it is believed.
  StackSnapshot(snapshot);
  const ZELUnicodeString descriptor = DescribeKey(camera, AccumulatedSnapshot);
  const ZELUnicodeString key = HashKeyDescriptor(descriptor);
  const ZELRbaCacheRecord record = RecordOf(descriptor);
  const ZELUnicodeString text(CacheText);
  ZELPixelImage* image = cache->ReadImageFromCache(key, text, record);
  // On a miss, render if asked and store what came out, a null image included.
  if (image == nullptr && generate != 0) {
    image = GenerateThumbnail(snapshot, firstInteger, secondInteger);
    (void)cache->WriteImageToCache(image, key, text, record);
  }
  // The caller receives the reference of the read or of the render.
  return image;
}

ZELUnicodeString ZELCamAnimationThumbnailGenerator::GetKey(ZELICamera* camera,
                                                           ZELCamAnimationSnapShot* snapshot) {
  // The keyframe is folded into the accumulated one, which the key describes.
  StackSnapshot(snapshot);
  return HashKeyDescriptor(DescribeKey(camera, AccumulatedSnapshot));
}

void ZELCamAnimationThumbnailGenerator::StackSnapshot(ZELCamAnimationSnapShot* snapshot) {
  // The first keyframe becomes the accumulation (a null one an empty
  // accumulation); if it cannot be made, the next call tries again.
  if (AccumulatedSnapshot == nullptr) {
    AccumulatedSnapshot = new ZELCamAnimationSnapShot(snapshot);
  }
  // Nothing more to do without a keyframe to merge or an accumulation to
  // merge it into.
  if (snapshot == nullptr || AccumulatedSnapshot == nullptr) {
    return;
  }
  // Every property the keyframe defines, in index order, except Version,
  // which is never merged; only values that differ are written.
  ZELCamAnimationSnapShot& accumulated = *AccumulatedSnapshot;
  for (int index = 0; index < ZELCamAnimation_Version; ++index) {
    if (snapshot->hasDefined(index) == 0) {
      continue;
    }
    const ZELCamAnimationPropertyDescription& property =
        ZELCamAnimationProperties[static_cast<std::size_t>(index)];
    switch (property.ValueKind) {
    case ZELCamAnimationPropertyDescription::Kind::Matrix:
      MergeArray(accumulated, *snapshot, ZELCamAnimationMatrixFill,
                 &ZELCamAnimationSnapShot::GetMatrix, &ZELCamAnimationSnapShot::SetMatrix);
      break;
    case ZELCamAnimationPropertyDescription::Kind::WhitePoint:
      MergeArray(accumulated, *snapshot, ZELCamAnimationWhitePointFill,
                 &ZELCamAnimationSnapShot::GetWhitePoint, &ZELCamAnimationSnapShot::SetWhitePoint);
      break;
    case ZELCamAnimationPropertyDescription::Kind::Scalar: {
      const double value = (snapshot->*property.Get)();
      if (Differ((accumulated.*property.Get)(), value)) {
        (void)(accumulated.*property.Set)(value);
      }
      break;
    }
    }
  }
}

ZELPixelImage*
ZELCamAnimationThumbnailGenerator::GenerateThumbnail(ZELCamAnimationSnapShot* /*snapshot*/,
                                                     int /*firstInteger*/, int /*secondInteger*/) {
  ZELViewer* viewer = ZELCamAnimationCurrentViewer();
  if (viewer == nullptr) {
    return nullptr;
  }
  // Its graphic size: the thumbnail is drawn as large as the viewer shows it.
  float width = 0.0F;
  float height = 0.0F;
  viewer->GetGraphicSize(&width, &height);
  ZELVisPrintSupport printSupport;
  printSupport.ShowOnlyMainViewpoint(1);
  // The picture at that size, from the viewer's drawing support; the print
  // support goes with the call.
  return printSupport.GeneratePicture(viewer->GetSupport(), ToPixelCount(width),
                                      ToPixelCount(height));
}
