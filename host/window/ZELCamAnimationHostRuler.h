#pragma once
// The frame ruler under the keyframe strip: a track over a range of frames
// with a tick every few frames (every fifth a long one, whose frame number
// the window writes above it in LabelBand), a mark at each keyframe's frame
// and the current frame's marker. It turns a frame into its place on the track and
// back, finds the keyframe mark under the pointer, and draws itself into the
// window's picture. It owns nothing but its figures.
//
//   ruler.SetRectangle(area); ruler.SetRange(0, 192); ruler.SetMarks({0, 24, 48});
//   ruler.SetCurrent(30.5); ruler.Draw(picture);
//   const int frame = ruler.FrameAt(pointerX);

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidRectangle.h"

#include <vector>

class ZELCamAnimationHostRuler {
public:
  static constexpr float Height = 34.0F;
  static constexpr float LabelBand = 13.0F; // at the top, for the frame numbers of the long ticks
  static constexpr float Padding = 14.0F;   // between the rectangle's sides and the track's ends
  static constexpr float MarkReach = 5.0F;  // how near the pointer must be to take a mark
  static constexpr float MinTickGap = 6.0F; // pixels between ticks, at least

  void SetRectangle(const ZELVidRectangle& rectangle) { Rectangle = rectangle; }
  [[nodiscard]] const ZELVidRectangle& GetRectangle() const { return Rectangle; }
  // The frames the track shows, `last` above `first` (else first + 1).
  void SetRange(int first, int last);
  [[nodiscard]] int GetFirst() const { return First; }
  [[nodiscard]] int GetLast() const { return Last; }
  void SetMarks(std::vector<int> frames) { Marks = std::move(frames); }
  [[nodiscard]] const std::vector<int>& GetMarks() const { return Marks; }
  void SetCurrent(double frame) { Current = frame; }
  [[nodiscard]] double GetCurrent() const { return Current; }
  // The mark drawn as held by the pointer, or -1.
  void SetHeld(int mark) { Held = mark; }

  [[nodiscard]] float XOf(double frame) const;
  // The whole frame nearest to `x`, within the range.
  [[nodiscard]] int FrameAt(float x) const;
  // The index of the mark within MarkReach of (x, y), the nearest, or -1.
  [[nodiscard]] int MarkAt(float x, float y) const;
  // The frames between two ticks, and between two long ones, which carry
  // their frame numbers.
  [[nodiscard]] int TickStep() const;
  [[nodiscard]] int LabelStep() const { return TickStep() * 5; }

  void Draw(ZELPixelImage& picture) const;

private:
  ZELVidRectangle Rectangle;
  int First = 0;
  int Last = 1;
  std::vector<int> Marks;
  double Current = 0.0;
  int Held = -1;
};
