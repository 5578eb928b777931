#pragma once
// A graphic primitive that shows a texture: a PNG image or, for a name ending
// in ".mng", the frames of an MNG animation, which advance while the
// animation flag is set. The texture is drawn over the whole rectangle with
// its alpha multiplied by the texture alpha (255 opaque as the file is), by
// nearest pixel or, with the texture filter set, bilinear; drawn smaller than
// it is, as the area average of its pixels, a picture the widget keeps for
// drawing the same image at the same size again (ZELVidScaledTexture). The
// name is looked up with ZELResourceLocator: a refused name (with a
// separator, ".", "..", empty) changes nothing; a file that cannot be read
// keeps the name with nothing loaded, which inspection reports.
//
// What a widget loads is shared (ZELVidSharedTexture): all widgets naming the
// same unchanged file hold the very same image or animation, loaded once,
// until the last of them lets it go. Each widget keeps its own current frame,
// so widgets sharing an animation advance independently. Shared textures are
// read-only: nobody may change the pixels lent by GetTextureImage or
// GetTextureAnimation.
//
//   square->SetTexture(ZELString("I_RdgLiveWait.mng"));
//   square->SetAnimationOnFlag(1);

#include "Vid/ZELVidGP.h"

#include <memory>

class ZELPixelAnimation;
class ZELPixelImage;
class ZELVidScaledTexture;
class ZELVidSharedTexture;

class ZEL_PLATFORM_EXPORT ZELVidGPTexturedWidget : public ZELVidGP {
  ZEL_DECLARE_CLASS(ZELVidGPTexturedWidget)

public:
  ZELVidGPTexturedWidget(ZELCommand* father, const ZELString& name);
  ~ZELVidGPTexturedWidget() override;

  void SetTexture(const ZELString& fileName);
  [[nodiscard]] const ZELString& GetTextureName() const;
  [[nodiscard]] bool IsTextureLoaded() const { return Image != nullptr || Animation != nullptr; }
  // The image shown now (the current frame of an animation), borrowed, or null.
  [[nodiscard]] ZELPixelImage* GetTextureImage() const;
  [[nodiscard]] ZELPixelAnimation* GetTextureAnimation() const { return Animation; }
  // 1 for an image, the frame count for an animation, 0 with nothing loaded.
  [[nodiscard]] unsigned int GetFrameCount() const;
  [[nodiscard]] unsigned int GetCurrentFrame() const { return CurrentFrame; }
  // Moves an animation on by one frame, looping, while the animation flag is set.
  void AdvanceAnimation();

  void SetAnimationOnFlag(unsigned char flag) { AnimationOn = flag; }
  [[nodiscard]] unsigned char GetAnimationOnFlag() const { return AnimationOn; }
  void SetTextureAlpha(unsigned char alpha) { TextureAlpha = alpha; }
  [[nodiscard]] unsigned char GetTextureAlpha() const { return TextureAlpha; }
  void SetTextureFilter(unsigned char filter) { TextureFilter = filter; }
  [[nodiscard]] unsigned char GetTextureFilter() const { return TextureFilter; }

  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;

protected:
  // Draws the image shown now, if any, over `where`.
  void DrawTexture(ZELPixelImage& target, const ZELVidRectangle& where) const;

private:
  void ReleaseTexture();

  ZELString MissingName; // a name whose file could not be loaded; else Texture's
  std::shared_ptr<const ZELVidSharedTexture> Texture; // what was loaded, or null
  ZELPixelImage* Image = nullptr;                     // Texture's image, borrowed, or null
  ZELPixelAnimation* Animation = nullptr;             // Texture's animation, borrowed, or null
  // The smaller picture drawn last, made on the first drawing that needs it.
  mutable std::unique_ptr<ZELVidScaledTexture> Scaled;
  unsigned int CurrentFrame = 0;
  unsigned char AnimationOn = 0;
  unsigned char TextureAlpha = 255;
  unsigned char TextureFilter = 0;
};
