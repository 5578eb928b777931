#pragma once
// A rectangular control that shows a texture and a text, each per display
// state (ZELVidState): the one of the current state is drawn.
//
// Textures: SetTexture(image, state) takes the control's own reference on the
// image and releases the one it replaces; null clears the state's texture.
// SetTexture(fileName, state) looks the plain resource name up with
// ZELResourceLocator and loads the PNG; a refused name (with a separator,
// ".", "..", empty) changes nothing, a file that cannot be read keeps the
// name with no image, which inspection reports as missing. A texture drawn
// smaller than it is shows the area average of its pixels
// (ZELVidScaledTexture), a picture kept until a texture changes.
//
// A texture set by name is shared: every control (and state) that names the
// same unchanged file holds the very same image, loaded once, until the last
// of them lets it go (ZELVidSharedTexture). Such an image is read-only:
// GetTextureImage lends it for drawing and inspection, and nobody may change
// its pixels.
//
//   control->SetTexture(ZELString("ZELRbaDelete_20x20.png"), ZELVidState_Normal);

#include "System/ZELRefPtr.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCtl.h"
#include "Vid/ZELVidState.h"

#include <memory>

class ZELPixelImage;
class ZELVidScaledTexture;
class ZELVidSharedTexture;

class ZEL_PLATFORM_EXPORT ZELVidCtlRect : public ZELVidCtl {
  ZEL_DECLARE_CLASS(ZELVidCtlRect)

public:
  ZELVidCtlRect(ZELCommand* father, const ZELString& name);
  ~ZELVidCtlRect() override;

  void SetTexture(ZELPixelImage* image, ZELVidState state);
  void SetTexture(const ZELString& fileName, ZELVidState state);
  // The state's image (borrowed) or null; its file name, empty for an image
  // given directly; and whether a named file could not be loaded.
  [[nodiscard]] ZELPixelImage* GetTextureImage(ZELVidState state) const;
  [[nodiscard]] const ZELString& GetTextureName(ZELVidState state) const;
  [[nodiscard]] bool IsTextureMissing(ZELVidState state) const;
  // The smaller picture of a texture kept from the last drawing (borrowed),
  // or null when none is kept.
  [[nodiscard]] const ZELPixelImage* GetScaledPicture() const;

  // Alignment of the text: the first value is horizontal (0 left, 1 centre,
  // 2 right), the second vertical (0 top, 1 middle, 2 bottom).
  void SetTextAlignment(unsigned int& first, unsigned int& second);
  [[nodiscard]] unsigned int GetTextAlignmentFirst() const { return TextAlignmentFirst; }
  [[nodiscard]] unsigned int GetTextAlignmentSecond() const { return TextAlignmentSecond; }
  // Index of the toolkit's font: 0 the regular font, 1 the bold one.
  void SetTextFont(int font) { TextFont = font; }
  [[nodiscard]] int GetTextFont() const { return TextFont; }
  void SetTextColor(const ZELVidColor& color, ZELVidState state);
  [[nodiscard]] ZELVidColor GetTextColor(ZELVidState state) const;

  // The state shown now; the pointer makes it Active while it is over the control.
  void SetCurrentState(ZELVidState state);
  [[nodiscard]] ZELVidState GetCurrentState() const { return CurrentState; }

  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;

protected:
  // Draws the current state's texture, if any, over `where`.
  void DrawTexture(ZELPixelImage& target, const ZELVidRectangle& where) const;

private:
  struct Texture {
    // The name of a file that could not be loaded; a loaded one's is its
    // holder's, and an image given directly has none.
    ZELString MissingName;
    ZELRefPtr<ZELPixelImage> Image; // or null
    // The holder of a texture set by name (Image is its image), else null.
    std::shared_ptr<const ZELVidSharedTexture> Shared;

    [[nodiscard]] const ZELString& GetName() const;
  };
  // Takes over the reference `image` and the holder `shared`; `missingName`
  // is the name of a file that could not be loaded, else empty.
  void ReplaceTexture(ZELVidState state, const ZELString& missingName,
                      ZELRefPtr<ZELPixelImage> image,
                      std::shared_ptr<const ZELVidSharedTexture> shared);

  Texture Textures[ZELVidStateCount];
  // The smaller picture drawn last, made on the first drawing that needs it.
  mutable std::unique_ptr<ZELVidScaledTexture> Scaled;
  ZELVidColor TextColors[ZELVidStateCount];
  unsigned int TextAlignmentFirst = 0;
  unsigned int TextAlignmentSecond = 0;
  int TextFont = 0;
  ZELVidState CurrentState = ZELVidState_Normal;
};
