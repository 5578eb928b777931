#pragma once
// How a texture is read: the wrap mode of each texture coordinate (s along
// the width, t along the height) and the filters for magnification (a texel
// drawn larger than a pixel) and minification (smaller), with the filter
// between mip levels. A small value type that a material holds beside its
// texture; ZELVisTexture::Sample reads it.
//
// The default is the usual one for models: repeat in both directions,
// linear filters and linear blending between levels (trilinear).
//
//   ZELVisSampler sampler;
//   sampler.WrapS = ZELVisSampler::Wrap::ClampToEdge;
//   sampler.MinFilter = ZELVisSampler::Filter::Nearest;

class ZELVisSampler {
public:
  // Repeat tiles the texture; ClampToEdge stretches its border texels;
  // MirroredRepeat tiles it with every other tile mirrored.
  enum class Wrap { Repeat, ClampToEdge, MirroredRepeat };
  // Nearest takes the texel under the point, Linear blends the four
  // nearest (bilinear).
  enum class Filter { Nearest, Linear };
  // None reads level 0 only; Nearest reads the level nearest to the level
  // of detail; Linear blends the two levels around it.
  enum class MipFilter { None, Nearest, Linear };

  Wrap WrapS = Wrap::Repeat;
  Wrap WrapT = Wrap::Repeat;
  Filter MagFilter = Filter::Linear;
  Filter MinFilter = Filter::Linear;
  MipFilter MipMode = MipFilter::Linear;

  friend bool operator==(const ZELVisSampler&, const ZELVisSampler&) = default;
};
