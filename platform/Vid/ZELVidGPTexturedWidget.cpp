/*
 * Holds a widget's reference to a shared texture and paints its current picture. SetTexture takes
 * the reference from the cache and borrows the image or animation out of it, and those borrowed
 * pointers decide what the other methods report and draw. AdvanceAnimation changes only the frame
 * number, which the next drawing reads through GetTextureImage.
 */
#include "Vid/ZELVidGPTexturedWidget.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELFailureReason.h"
#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidPaint.h"
#include "Vid/ZELVidScaledTexture.h"
#include "Vid/ZELVidSharedTexture.h"
#include "Vid/ZELVidTextureCache.h"
#include "Vid/ZELVidTextureFile.h"

#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELVidGPTexturedWidget, ZELVidGP, "ZELVid")

ZELVidGPTexturedWidget::ZELVidGPTexturedWidget(ZELCommand* father, const ZELString& name)
    : ZELVidGP(father, name) {}

// Defined here, where ZELVidScaledTexture is a complete type, as the unique_ptr needs in order to
// delete it.
ZELVidGPTexturedWidget::~ZELVidGPTexturedWidget() { ReleaseTexture(); }

// The borrowed pointers are cleared along with the reference that keeps their targets alive. The
// Scaled object itself stays for later drawings, and frame 0 keeps the index from carrying over to
// an animation with fewer frames. MissingName is left to the caller.
void ZELVidGPTexturedWidget::ReleaseTexture() {
  Image = nullptr;
  Animation = nullptr;
  Texture.reset();
  if (Scaled) {
    Scaled->Reset();
  }
  CurrentFrame = 0;
}

void ZELVidGPTexturedWidget::SetTexture(const ZELString& fileName) {
  if (!ZELVidTextureFile::IsAcceptedName(fileName)) {
    return;
  }
  // Load the new texture before letting go of the old one, so that the
  // same file named again stays shared.
  ZELVidSharedTexturePtr texture;
  // The name alone chooses the loader; the file's content is not looked at here.
  const HRESULT status = ZELVidTextureFile::IsAnimationName(fileName)
                             ? ZELVidTextureCache::Instance().LoadSharedAnimation(fileName.View(), texture)
                             : ZELVidTextureCache::Instance().LoadSharedImage(fileName.View(), texture);
  // After this, a null texture is the one sign of failure that the code below has to test.
  if (ZELFailed(status)) {
    texture.reset();
  }
  // Swap; a file that could not be read leaves the name alone. The frame
  // starts again from the first.
  ReleaseTexture();
  Texture = std::move(texture);
  if (Texture != nullptr) {
    // GetTextureName takes the name from Texture from now on, so an earlier failed name must not
    // linger.
    MissingName = ZELString();
    Image = Texture->GetImage();
    Animation = Texture->GetAnimation();
  } else {
    MissingName = fileName;
    ZELFailureReason::SetFailedResource(fileName.CastToCharPtr());
  }
}

const ZELString& ZELVidGPTexturedWidget::GetTextureName() const {
  return Texture != nullptr ? Texture->GetName() : MissingName;
}

// An animation takes precedence over a still image; with neither loaded the result is null.
ZELPixelImage* ZELVidGPTexturedWidget::GetTextureImage() const {
  if (Animation != nullptr) {
    return Animation->GetFrame(CurrentFrame);
  }
  return Image;
}

unsigned int ZELVidGPTexturedWidget::GetFrameCount() const {
  if (Animation != nullptr) {
    return Animation->GetFrameCount();
  }
  return Image != nullptr ? 1U : 0U;
}

void ZELVidGPTexturedWidget::AdvanceAnimation() {
  const unsigned int count = GetFrameCount();
  // The count is checked because a remainder by zero is undefined. With 3 frames the number runs
  // 0, 1, 2, 0.
  if (AnimationOn != 0 && Animation != nullptr && count > 0) {
    CurrentFrame = (CurrentFrame + 1) % count;
  }
}

void ZELVidGPTexturedWidget::DrawTexture(ZELPixelImage& target,
                                         const ZELVidRectangle& where) const {
  const ZELPixelImage* image = GetTextureImage();
  if (image == nullptr) {
    return;
  }
  // Made on the first drawing that has an image; Scaled is mutable because drawing is const. A
  // failed allocation leaves it null, so the next drawing tries again.
  if (!Scaled) {
    Scaled.reset(new (std::nothrow) ZELVidScaledTexture());
  }
  // Without memory for the kept picture, the painter draws the image as it is.
  if (Scaled) {
    Scaled->Draw(target, where, *image, TextureAlpha, TextureFilter != 0);
  } else {
    ZELVidPaint::DrawImage(target, where, *image, TextureAlpha, TextureFilter != 0);
  }
}

void ZELVidGPTexturedWidget::Draw(ZELPixelImage& target) const {
  DrawTexture(target, GetRectangle());
}

// The texture part reads " texture=none", " texture=name(missing)" or, for an animation of 12
// frames, " texture=name(12 frames)"; a still image gives "(1 frames)".
void ZELVidGPTexturedWidget::Describe(std::string& text) const {
  ZELVidGP::Describe(text);
  ZELVidDescribe::AppendKey(text, "texture");
  const ZELString& textureName = GetTextureName();
  if (textureName.IsEmpty()) {
    text += "none";
  } else {
    text += textureName.CastToCharPtr();
    if (IsTextureLoaded()) {
      text += '(';
      // The cast is needed: an unsigned count converts equally well to the double and int
      // overloads, which would make the call ambiguous.
      ZELVidDescribe::AppendNumber(text, static_cast<int>(GetFrameCount()));
      text += " frames)";
    } else {
      text += "(missing)";
    }
  }
  ZELVidDescribe::Append(text, "alpha", static_cast<int>(TextureAlpha));
  ZELVidDescribe::Append(text, "filter", static_cast<int>(TextureFilter));
  ZELVidDescribe::Append(text, "animation", static_cast<int>(AnimationOn));
  ZELVidDescribe::Append(text, "frame", static_cast<int>(CurrentFrame));
}
