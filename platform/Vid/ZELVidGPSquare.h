#pragma once
// A textured square: the toolkit's plain textured rectangle. The option byte
// chooses how the texture fills it: 0 stretched over the whole rectangle,
// any other value centred at the texture's own size when that fits.
//
//   auto* square = new ZELVidGPSquare(grid, ZELString("LoadingSquare"), 0);

#include "Vid/ZELVidGPTexturedWidget.h"

class ZEL_PLATFORM_EXPORT ZELVidGPSquare : public ZELVidGPTexturedWidget {
  ZEL_DECLARE_CLASS(ZELVidGPSquare)

public:
  ZELVidGPSquare(ZELCommand* father, const ZELString& name, unsigned char option);
  ~ZELVidGPSquare() override;

  [[nodiscard]] unsigned char GetOption() const { return Option; }

  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;

private:
  unsigned char Option;
};
