#include "Vid/ZELVidCtlRect.h"

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidPaint.h"
#include "Vid/ZELVidScaledTexture.h"
#include "Vid/ZELVidSharedTexture.h"
#include "Vid/ZELVidTextureCache.h"
#include "Vid/ZELVidTextureFile.h"

#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELVidCtlRect, ZELVidCtl, "ZELVid")

namespace {

std::size_t Slot(ZELVidState state) { return static_cast<std::size_t>(state); }

ZELVidState Other(ZELVidState state) {
  return state == ZELVidState_Normal ? ZELVidState_Active : ZELVidState_Normal;
}

} // namespace

ZELVidCtlRect::ZELVidCtlRect(ZELCommand* father, const ZELString& name) : ZELVidCtl(father, name) {}

ZELVidCtlRect::~ZELVidCtlRect() = default;

const ZELString& ZELVidCtlRect::Texture::GetName() const {
  return Shared != nullptr ? Shared->GetName() : MissingName;
}

void ZELVidCtlRect::ReplaceTexture(ZELVidState state, const ZELString& missingName,
                                   ZELRefPtr<ZELPixelImage> image, ZELVidSharedTexturePtr shared) {
  Texture& texture = Textures[Slot(state)];
  if (Scaled) {
    Scaled->Reset();
  }
  texture.MissingName = missingName;
  // The new image is held before the old one goes (it may be the very same
  // object); the old holder goes last, with `shared`.
  texture.Image = std::move(image);
  texture.Shared.swap(shared);
}

void ZELVidCtlRect::SetTexture(ZELPixelImage* image, ZELVidState state) {
  if (!ZELVidIsValidState(state)) {
    return;
  }
  ReplaceTexture(state, ZELString(), ZELRefPtr<ZELPixelImage>::Retain(image), nullptr);
}

void ZELVidCtlRect::SetTexture(const ZELString& fileName, ZELVidState state) {
  if (!ZELVidIsValidState(state) || !ZELVidTextureFile::IsAcceptedName(fileName)) {
    return;
  }
  // The other state's texture when it came from the same file, without
  // asking the cache.
  const Texture& other = Textures[Slot(Other(state))];
  ZELVidSharedTexturePtr shared;
  if (other.Shared != nullptr && other.Shared->GetName() == fileName) {
    shared = other.Shared;
  } else if (ZELFailed(ZELVidTextureCache::Instance().LoadSharedImage(fileName.View(), shared))) {
    // Otherwise the file's shared texture; a failure leaves the name
    // without an image.
    shared.reset();
  }
  // The state holds the texture and its own reference on the image; the
  // name stays with the holder, or here when the file could not be loaded
  // (decided before the holder moves into the call).
  const bool loaded = shared != nullptr;
  auto image = ZELRefPtr<ZELPixelImage>::Retain(loaded ? shared->GetImage() : nullptr);
  ReplaceTexture(state, loaded ? ZELString() : fileName, std::move(image), std::move(shared));
}

ZELPixelImage* ZELVidCtlRect::GetTextureImage(ZELVidState state) const {
  return ZELVidIsValidState(state) ? Textures[Slot(state)].Image.Get() : nullptr;
}

const ZELString& ZELVidCtlRect::GetTextureName(ZELVidState state) const {
  static const ZELString none;
  return ZELVidIsValidState(state) ? Textures[Slot(state)].GetName() : none;
}

bool ZELVidCtlRect::IsTextureMissing(ZELVidState state) const {
  return ZELVidIsValidState(state) && !Textures[Slot(state)].GetName().IsEmpty() &&
         !Textures[Slot(state)].Image;
}

void ZELVidCtlRect::SetTextAlignment(unsigned int& first, unsigned int& second) {
  TextAlignmentFirst = first;
  TextAlignmentSecond = second;
}

void ZELVidCtlRect::SetTextColor(const ZELVidColor& color, ZELVidState state) {
  if (ZELVidIsValidState(state)) {
    TextColors[Slot(state)] = color;
  }
}

ZELVidColor ZELVidCtlRect::GetTextColor(ZELVidState state) const {
  return ZELVidIsValidState(state) ? TextColors[Slot(state)] : ZELVidColor();
}

void ZELVidCtlRect::SetCurrentState(ZELVidState state) {
  if (ZELVidIsValidState(state)) {
    CurrentState = state;
  }
}

const ZELPixelImage* ZELVidCtlRect::GetScaledPicture() const {
  return Scaled ? Scaled->GetPicture() : nullptr;
}

void ZELVidCtlRect::DrawTexture(ZELPixelImage& target, const ZELVidRectangle& where) const {
  const ZELPixelImage* image = Textures[Slot(CurrentState)].Image.Get();
  if (image == nullptr) {
    return;
  }
  if (!Scaled) {
    Scaled.reset(new (std::nothrow) ZELVidScaledTexture());
  }
  // Nearest: controls take no filter. Without memory for the kept picture,
  // the painter draws the texture as it is.
  if (Scaled) {
    Scaled->Draw(target, where, *image, 255, false);
  } else {
    ZELVidPaint::DrawImage(target, where, *image, 255, false);
  }
}

void ZELVidCtlRect::Draw(ZELPixelImage& target) const { DrawTexture(target, GetRectangle()); }

void ZELVidCtlRect::Describe(std::string& text) const {
  ZELVidCtl::Describe(text);
  static const char* const textureKeys[ZELVidStateCount] = {"texture0", "texture1"};
  static const char* const colorKeys[ZELVidStateCount] = {"textColor0", "textColor1"};
  for (int i = 0; i < ZELVidStateCount; ++i) {
    const Texture& texture = Textures[static_cast<std::size_t>(i)];
    ZELVidDescribe::AppendKey(text, textureKeys[i]);
    if (texture.Image) {
      text += texture.GetName().IsEmpty() ? "<image>" : texture.GetName().CastToCharPtr();
      text += '(';
      ZELVidDescribe::AppendNumber(text, static_cast<int>(texture.Image->GetWidth()));
      text += 'x';
      ZELVidDescribe::AppendNumber(text, static_cast<int>(texture.Image->GetHeight()));
      text += ')';
    } else if (!texture.GetName().IsEmpty()) {
      text += texture.GetName().CastToCharPtr();
      text += "(missing)";
    } else {
      text += "none";
    }
  }
  ZELVidDescribe::AppendKey(text, "textAlignment");
  ZELVidDescribe::AppendNumber(text, static_cast<int>(TextAlignmentFirst));
  text += ',';
  ZELVidDescribe::AppendNumber(text, static_cast<int>(TextAlignmentSecond));
  ZELVidDescribe::Append(text, "textFont", TextFont);
  for (int i = 0; i < ZELVidStateCount; ++i) {
    ZELVidDescribe::Append(text, colorKeys[i], TextColors[static_cast<std::size_t>(i)]);
  }
  ZELVidDescribe::Append(text, "state", static_cast<int>(CurrentState));
}
