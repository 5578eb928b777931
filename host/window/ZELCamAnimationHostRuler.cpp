/*
 * Maps frames to places on a horizontal track and back, and paints the track with its ticks, marks
 * and marker. XOf is the one forward mapping: hit testing and drawing both go through it, so a
 * mark is taken where it is seen. FrameAt is its inverse, rounded and kept in range. SetRange
 * keeps the range at least one frame long, which the divisions in these methods rely on.
 */
#include "ZELCamAnimationHostRuler.h"

#include "ZELCamAnimationHostPixelArea.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Area = ZELCamAnimationHostPixelArea;

constexpr Area::Colour Ground{214, 214, 208, 255};
constexpr Area::Colour Track{120, 122, 128, 255};
constexpr Area::Colour Tick{150, 152, 158, 255};
constexpr Area::Colour Mark{40, 90, 200, 255};
constexpr Area::Colour HeldMark{230, 130, 20, 255};
constexpr Area::Colour Marker{210, 30, 30, 255};

// Steps a person reads easily, at 24 frames a second among them.
constexpr std::array<int, 12> Steps = {1, 2, 5, 10, 12, 24, 48, 120, 240, 480, 1200, 2400};

} // namespace

void ZELCamAnimationHostRuler::SetRange(int first, int last) {
  First = first;
  Last = last > first ? last : first + 1;
}

// Frames outside the range are not clamped and land beyond the track's ends. The width is at least
// one pixel, even when the padding takes the whole rectangle.
float ZELCamAnimationHostRuler::XOf(double frame) const {
  const double width = std::max(static_cast<double>(Rectangle.Width - 2.0F * Padding), 1.0);
  const double share = (frame - First) / static_cast<double>(Last - First);
  return Rectangle.X + Padding + static_cast<float>(share * width);
}

int ZELCamAnimationHostRuler::FrameAt(float x) const {
  const double width = std::max(static_cast<double>(Rectangle.Width - 2.0F * Padding), 1.0);
  const double share = static_cast<double>(x - Rectangle.X - Padding) / width;
  const auto frame = static_cast<int>(std::lround(First + share * (Last - First)));
  return std::clamp(frame, First, Last);
}

int ZELCamAnimationHostRuler::MarkAt(float x, float y) const {
  if (!Rectangle.Contains(x, y)) {
    return -1;
  }
  int nearest = -1;
  float distance = MarkReach;
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    const float d = std::abs(XOf(Marks[i]) - x);
    // The reach shrinks to the best distance so far. On a tie the later mark wins, which is also
    // the one Draw paints on top.
    if (d <= distance) {
      distance = d;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

// Takes the first step wide enough: 1000 pixels over 192 frames are about 5.2 a frame, so 1 is too
// tight and 2 is chosen, with long ticks every 10 frames.
int ZELCamAnimationHostRuler::TickStep() const {
  const float width = std::max(Rectangle.Width - 2.0F * Padding, 1.0F);
  const float perFrame = width / static_cast<float>(Last - First);
  for (const int step : Steps) {
    if (static_cast<float>(step) * perFrame >= MinTickGap) {
      return step;
    }
  }
  return Steps.back();
}

void ZELCamAnimationHostRuler::Draw(ZELPixelImage& picture) const {
  const Area whole = Area::Of(Rectangle, picture.GetWidth(), picture.GetHeight());
  Area::Fill(picture, whole, Ground);
  const int band = static_cast<int>(LabelBand);
  const int middle = whole.Y + band + (whole.Height - band) / 2;
  const int left = static_cast<int>(std::lround(XOf(First)));
  const int right = static_cast<int>(std::lround(XOf(Last)));
  Area::Fill(picture, {left, middle, right - left + 1, 1}, Track);
  const int step = TickStep();
  // Starts at the first multiple of the step in the range: First 7 with step 5 gives 11 / 5 * 5 =
  // 10.
  for (int frame = (First + step - 1) / step * step; frame <= Last; frame += step) {
    const bool major = frame % LabelStep() == 0;
    const int x = static_cast<int>(std::lround(XOf(frame)));
    Area::Fill(picture, {x, middle - (major ? 6 : 3), 1, major ? 13 : 7}, Tick);
  }
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    const int x = static_cast<int>(std::lround(XOf(Marks[i])));
    Area::Fill(picture, {x - 3, middle - 8, 7, 17}, static_cast<int>(i) == Held ? HeldMark : Mark);
  }
  const int current = static_cast<int>(std::lround(XOf(Current)));
  Area::Fill(picture, {current - 1, whole.Y + band, 2, whole.Height - band - 2}, Marker);
}
