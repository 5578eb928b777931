#pragma once
// A colour in linear light, four floats from 0 to 1 with straight (not
// premultiplied) alpha: what texture sampling returns, what a material's
// base colour factor holds and what shading works in. Products of colours
// are taken channel by channel, alpha included.
//
//   ZELVisLinearColor shaded = base * texel * vertexColor;

struct ZELVisLinearColor {
  float Red = 0.0F;
  float Green = 0.0F;
  float Blue = 0.0F;
  float Alpha = 1.0F;

  friend bool operator==(const ZELVisLinearColor&, const ZELVisLinearColor&) = default;
  friend ZELVisLinearColor operator*(const ZELVisLinearColor& a, const ZELVisLinearColor& b) {
    return {a.Red * b.Red, a.Green * b.Green, a.Blue * b.Blue, a.Alpha * b.Alpha};
  }
};
