#pragma once
// The picture of the editor's window and what must be drawn again in it.
// From the top: the live view, the keyframe strip (the dialog, laid out by
// its grid), the frame ruler and a status line; a tooltip may lie over the
// strip. The strip takes as many columns as the window's width holds and
// the rows it needs, and scrolls when they are more than its room, with a
// scroll bar at its right: the view keeps at least ViewShare of the room
// above the ruler. The view shows the viewer's picture at the viewer's own
// size's proportions (the size thumbnails are made at), as large as it fits,
// centred on a dark ground with a thin frame round it, so that what a person
// sets up is what a thumbnail shows.
//
//   ZELCamAnimationHostWindowFrame frame(*dialog, *status, *tooltip);
//   frame.SetSize(1280, 960);
//   for (const auto& changed : frame.Draw(seconds)) upload(frame.GetPicture(), changed);

#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostPixelArea.h"
#include "ZELCamAnimationHostRuler.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidRectangle.h"
#include "Vid/ZELVidWidget.h"

#include <cstdint>
#include <vector>

// Drawing keeps what is still right: the view is rendered again only when it
// is invalidated (the camera moved, the window changed), a keyframe cell
// only when its widget is (a hover change), the strip, the ruler or the
// status line whole only when they are. Draw draws what is invalid,
// composing with the toolkit's compositor exactly as a whole drawing would,
// and tells which rectangles of the picture changed. Cells that a scroll
// puts partly outside the strip are drawn whole and what they cover of the
// view, the ruler and the status line is drawn again over them.
//
// Ownership: the frame owns its pictures, compositor and ruler; it holds
// references on the dialog, the status and tooltip roots and the widgets it
// has to draw.
class ZELCamAnimationHostWindowFrame {
public:
  static constexpr unsigned int StatusHeight = 24;
  static constexpr unsigned int MinViewHeight = 90;
  static constexpr float ViewShare = 0.5F; // of the room above the ruler, at least
  static constexpr float ScrollBarWidth = 12.0F;
  static constexpr float ViewInset = 3.0F; // between the view's edge and its picture

  using Area = ZELCamAnimationHostPixelArea;
  struct Counts {
    std::uint64_t Views = 0;  // view renderings
    std::uint64_t Strips = 0; // whole strip drawings
    std::uint64_t Cells = 0;  // single keyframe cells drawn
    std::uint64_t Statuses = 0;
    std::uint64_t Rulers = 0;
  };

  ZELCamAnimationHostWindowFrame(ZELCamAnimationHostDialog& dialog, ZELVidWidget& status,
                                 ZELVidWidget& tooltip);
  ZELCamAnimationHostWindowFrame(const ZELCamAnimationHostWindowFrame&) = delete;
  ZELCamAnimationHostWindowFrame& operator=(const ZELCamAnimationHostWindowFrame&) = delete;
  ~ZELCamAnimationHostWindowFrame();

  // The window's new size: the layout follows and everything is invalid.
  // False when the pictures cannot be had.
  [[nodiscard]] bool SetSize(unsigned int width, unsigned int height);
  // Lays the strip out again (keyframes came or went): the strip is invalid,
  // and the view too when its height changed.
  void Relayout();

  // The strip's rows `pixels` further down (negative: up), within its rows.
  void ScrollBy(float pixels);
  void ScrollTo(float scroll);
  // Scrolls as little as shows the whole of `rectangle` (a cell) in the strip.
  void ScrollIntoView(const ZELVidRectangle& rectangle);
  [[nodiscard]] float GetScroll() const { return Scroll; }
  [[nodiscard]] float GetMaxScroll() const { return MaxScroll; }
  [[nodiscard]] const ZELVidRectangle& GetScrollBarRectangle() const { return ScrollBar; }
  // The scroll that puts the scroll bar's thumb's middle at `y`.
  [[nodiscard]] float ScrollForBar(float y) const;

  void InvalidateView() { ViewInvalid = true; }
  void InvalidateStrip() { StripInvalid = true; }
  void InvalidateStatus() { StatusInvalid = true; }
  void InvalidateRuler() { RulerInvalid = true; }
  // One keyframe cell, or anything else of the strip (drawn whole).
  void InvalidateWidget(ZELVidWidget* widget);
  // The tooltip root's rectangle, or none.
  void ShowTooltip(const ZELVidRectangle& rectangle);
  void HideTooltip();
  [[nodiscard]] bool IsTooltipShown() const { return TooltipShown; }
  [[nodiscard]] const ZELVidRectangle& GetTooltipRectangle() const { return Tooltip; }

  [[nodiscard]] bool IsInvalid() const;
  std::vector<Area> Draw(double seconds);

  [[nodiscard]] ZELPixelImage& GetPicture() const { return *Picture; }
  [[nodiscard]] ZELCamAnimationHostRuler& GetRuler() { return Ruler; }
  [[nodiscard]] const ZELVidRectangle& GetViewRectangle() const { return View; }
  // The view's picture inside the view, at the viewer's proportions.
  [[nodiscard]] const ZELVidRectangle& GetViewPictureRectangle() const { return ViewImage; }
  [[nodiscard]] const ZELVidRectangle& GetStripRectangle() const { return Strip; }
  [[nodiscard]] const ZELVidRectangle& GetRulerRectangle() const { return Ruler.GetRectangle(); }
  [[nodiscard]] const ZELVidRectangle& GetStatusRectangle() const { return Status; }
  [[nodiscard]] const Counts& GetCounts() const { return Drawn; }
  // The columns that a strip `width` pixels wide holds for cells `cellWidth` wide.
  [[nodiscard]] static int ColumnsFor(float width, float cellWidth);
  // The height of the strip's rows for a window `width` wide.
  [[nodiscard]] static float StripHeightFor(ZELCamAnimationHostDialog& dialog, float width);

private:
  void Arrange();
  void PlaceView();
  void PlaceDialog();
  void RenderView();
  void CopyView();
  void DrawScrollBar();
  // The ruler, with the frame numbers of its long ticks.
  void DrawRuler(double seconds);
  void DrawStripWidgets(double seconds, std::vector<Area>& changed, bool& underTooltip);
  void Fill(const ZELVidRectangle& rectangle);
  void Compose(ZELVidWidget& root, double seconds);

  ZELRefPtr<ZELCamAnimationHostDialog> Dialog;
  ZELRefPtr<ZELVidWidget> StatusRoot;
  ZELRefPtr<ZELVidWidget> TooltipRoot;
  ZELRefPtr<ZELVidCompositor> Compositor;
  ZELRefPtr<ZELPixelImage> Picture;
  ZELRefPtr<ZELPixelImage> ViewPicture;
  ZELCamAnimationHostRuler Ruler;
  std::vector<ZELRefPtr<ZELVidLayGrid>> RulerLabels; // one a long tick, made as needed
  std::vector<ZELVidCtlButton*> RulerTexts;          // their labels, children of them
  ZELVidRectangle View;
  ZELVidRectangle ViewImage;
  ZELVidRectangle Strip;
  ZELVidRectangle ScrollBar; // empty when the rows fit
  ZELVidRectangle Status;
  ZELVidRectangle Tooltip;
  ZELVidRectangle DialogArea;
  float StripRows = 0.0F; // the height the rows take, margins included
  float Scroll = 0.0F;
  float MaxScroll = 0.0F;
  std::vector<ZELRefPtr<ZELVidWidget>> Cells;
  bool ViewInvalid = true;
  bool StripInvalid = true;
  bool StatusInvalid = true;
  bool RulerInvalid = true;
  bool TooltipShown = false;
  Counts Drawn;
};
