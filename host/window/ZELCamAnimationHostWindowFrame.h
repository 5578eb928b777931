#pragma once
// The picture of the editor's window and what must be drawn again in it.
// The window is the live view of the viewer on top, the keyframe strip (the
// dialog, laid out by its grid) below it, and a status line at the bottom;
// a tooltip may lie over the strip. The strip takes as many columns as the
// window's width holds, and the rows it needs; the view takes the rest.
//
// Drawing keeps what is still right: the view is drawn again only when it is
// invalidated (the camera moved, the window changed), a keyframe cell only
// when its widget is (a hover change), the strip or the status line whole
// only when they are. Draw draws what is invalid, composing with the
// toolkit's compositor exactly as a whole drawing would, and tells which
// rectangles of the picture changed.
//
// Ownership: the frame owns its pictures and compositor; it holds references
// on the dialog, the status and tooltip roots and the widgets it has to draw.
//
//   ZELCamAnimationHostWindowFrame frame(*dialog, *status, *tooltip);
//   frame.SetSize(1280, 960);
//   for (const auto& changed : frame.Draw(seconds)) upload(frame.GetPicture(), changed);

#include "ZELCamAnimationHostDialog.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidRectangle.h"
#include "Vid/ZELVidWidget.h"

#include <cstdint>
#include <vector>

class ZELCamAnimationHostWindowFrame {
public:
  static constexpr unsigned int StatusHeight = 24;
  static constexpr unsigned int MinViewHeight = 90;

  // Whole pixels of the picture.
  struct Area {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Area&, const Area&) = default;
  };
  struct Counts {
    std::uint64_t Views = 0;   // view drawings
    std::uint64_t Strips = 0;  // whole strip drawings
    std::uint64_t Cells = 0;   // single keyframe cells drawn
    std::uint64_t Statuses = 0;
  };

  ZELCamAnimationHostWindowFrame(ZELCamAnimationHostDialog& dialog, ZELVidWidget& status,
                                 ZELVidWidget& tooltip);
  ZELCamAnimationHostWindowFrame(const ZELCamAnimationHostWindowFrame&) = delete;
  ZELCamAnimationHostWindowFrame& operator=(const ZELCamAnimationHostWindowFrame&) = delete;
  ~ZELCamAnimationHostWindowFrame();

  // The window's new size: the layout follows, the viewer takes the view's
  // size and everything is invalid. False when the pictures cannot be had.
  [[nodiscard]] bool SetSize(unsigned int width, unsigned int height);
  // Lays the strip out again (keyframes came or went): the strip is invalid,
  // and the view too when its height changed.
  void Relayout();

  void InvalidateView() { ViewInvalid = true; }
  void InvalidateStrip() { StripInvalid = true; }
  void InvalidateStatus() { StatusInvalid = true; }
  // One keyframe cell, or anything else of the strip (drawn whole).
  void InvalidateWidget(ZELVidWidget* widget);
  // The tooltip root's rectangle, or none.
  void ShowTooltip(const ZELVidRectangle& rectangle);
  void HideTooltip();
  [[nodiscard]] bool IsTooltipShown() const { return TooltipShown; }

  [[nodiscard]] bool IsInvalid() const;
  std::vector<Area> Draw(double seconds);

  [[nodiscard]] ZELPixelImage& GetPicture() const { return *Picture; }
  [[nodiscard]] const ZELVidRectangle& GetViewRectangle() const { return View; }
  [[nodiscard]] const ZELVidRectangle& GetStripRectangle() const { return Strip; }
  [[nodiscard]] const ZELVidRectangle& GetStatusRectangle() const { return Status; }
  [[nodiscard]] const Counts& GetCounts() const { return Drawn; }
  // The columns that a strip `width` pixels wide holds for cells `cellWidth` wide.
  [[nodiscard]] static int ColumnsFor(float width, float cellWidth);

private:
  void Arrange();
  void DrawView();
  void DrawCell(ZELVidWidget& widget, double seconds);
  void Fill(const ZELVidRectangle& rectangle);
  void Compose(ZELVidWidget& root, double seconds);

  ZELRefPtr<ZELCamAnimationHostDialog> Dialog;
  ZELRefPtr<ZELVidWidget> StatusRoot;
  ZELRefPtr<ZELVidWidget> TooltipRoot;
  ZELRefPtr<ZELVidCompositor> Compositor;
  ZELRefPtr<ZELPixelImage> Picture;
  ZELRefPtr<ZELPixelImage> ViewPicture;
  ZELVidRectangle View;
  ZELVidRectangle Strip;
  ZELVidRectangle Status;
  ZELVidRectangle Tooltip;
  ZELVidRectangle DialogArea;
  std::vector<ZELRefPtr<ZELVidWidget>> Cells;
  bool ViewInvalid = true;
  bool StripInvalid = true;
  bool StatusInvalid = true;
  bool TooltipShown = false;
  Counts Drawn;
};
