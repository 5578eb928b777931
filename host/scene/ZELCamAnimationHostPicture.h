#pragma once
// Pictures that scenes name for their textures (glTF images, OBJ maps),
// decoded from their bytes: PNG through the platform's decoder (libpng),
// JPEG through libjpeg-turbo, told apart by their first bytes. Each gives a
// new RGBA image; what is no picture, or a picture beyond the platform's
// size limit, is told.
//
//   auto picture = ZELCamAnimationHostPicture::Decode(bytes.data(), bytes.size());
//   if (picture.IsOk()) texture = std::move(picture.GetValue());

#include "ZELCamAnimationHostResult.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <cstddef>
#include <cstdint>

class ZELCamAnimationHostPicture {
public:
  ZELCamAnimationHostPicture() = delete;

  [[nodiscard]] static ZELCamAnimationHostResult<ZELRefPtr<ZELPixelImage>>
  Decode(const std::uint8_t* bytes, std::size_t size);
};
