#pragma once
// How a mesh's surface looks beyond its shape: a base colour factor, an
// optional texture with its sampler, an alpha mode and the sidedness. A
// value type; a copy shares the texture (one more reference on it).
//
//   ZELVisMaterial material;
//   material.SetTexture(texture.Get());             // takes its own reference
//   material.SetAlphaMode(ZELVisMaterial::AlphaMode::Mask, 0.5F);
//   mesh.SetMaterial(material);

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisSampler.h"
#include "Vis/ZELVisTexture.h"

// The colour rule, in linear light, channel by channel, alpha included:
//
//   colour = mesh colour (sRGB decoded) x base colour factor
//            x texture at the vertex texture coordinates (white without one)
//            x vertex colour (white without them)
//
// so a mesh without material, texture or vertex colours keeps its one mesh
// colour (ZELVisMesh::GetColor) as today. A loader whose format gives a
// linear base colour sets it as the factor and leaves the mesh colour
// white.
//
// Alpha: Opaque ignores it (every drawn pixel is opaque); Mask draws a
// pixel only where the alpha is at least the cutoff, opaque; Blend mixes
// the colour over what lies behind it by its alpha, the blended triangles
// drawn after every opaque and masked one.
//
// Sidedness: TwoSided draws both faces of each triangle; OneSided draws
// only its front, the face whose vertices run counter-clockwise as the eye
// sees it (the face the normal of (b - a) x (c - a) points to).
class ZELVisMaterial {
public:
  enum class AlphaMode { Opaque, Mask, Blend };
  enum class Sidedness { TwoSided, OneSided };

  static constexpr float DefaultAlphaCutoff = 0.5F;

  // White factor, no texture, opaque, two-sided.
  ZELVisMaterial() = default;

  [[nodiscard]] const ZELVisLinearColor& GetBaseColorFactor() const { return BaseColorFactor; }
  void SetBaseColorFactor(const ZELVisLinearColor& factor) { BaseColorFactor = factor; }

  // Borrowed; null for none.
  [[nodiscard]] ZELVisTexture* GetTexture() const { return Texture.Get(); }
  // Keeps its own reference; null takes the texture away.
  void SetTexture(ZELVisTexture* texture) { Texture = ZELRefPtr<ZELVisTexture>::Retain(texture); }
  [[nodiscard]] const ZELVisSampler& GetSampler() const { return Sampler; }
  void SetSampler(const ZELVisSampler& sampler) { Sampler = sampler; }

  [[nodiscard]] AlphaMode GetAlphaMode() const { return Alpha; }
  // The cutoff counts for Mask only; a NaN cutoff is taken as the default.
  [[nodiscard]] float GetAlphaCutoff() const { return AlphaCutoff; }
  void SetAlphaMode(AlphaMode mode, float cutoff = DefaultAlphaCutoff) {
    Alpha = mode;
    AlphaCutoff = cutoff == cutoff ? cutoff : DefaultAlphaCutoff;
  }

  [[nodiscard]] Sidedness GetSidedness() const { return Sides; }
  void SetSidedness(Sidedness sides) { Sides = sides; }

  // True for the look of a mesh without material: a white factor, no
  // texture and opaque (sidedness aside), so its mesh colour alone counts.
  [[nodiscard]] bool IsPlain() const {
    return BaseColorFactor == ZELVisLinearColor{1.0F, 1.0F, 1.0F, 1.0F} && !Texture &&
           Alpha == AlphaMode::Opaque;
  }

private:
  ZELVisLinearColor BaseColorFactor{1.0F, 1.0F, 1.0F, 1.0F};
  ZELRefPtr<ZELVisTexture> Texture;
  ZELVisSampler Sampler;
  AlphaMode Alpha = AlphaMode::Opaque;
  float AlphaCutoff = DefaultAlphaCutoff;
  Sidedness Sides = Sidedness::TwoSided;
};
