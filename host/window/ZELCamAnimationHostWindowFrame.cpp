/*
 * Lays out the window's picture as view, strip, ruler and status line from top to bottom, and
 * redraws just the parts marked invalid. SetSize must succeed first, since layout and drawing use
 * Picture unchecked. Changes then go through Relayout, the scroll calls, the tooltip calls or
 * InvalidateWidget, which set flags or collect cells. Draw paints what was marked, clears the
 * marks and returns the changed pixel areas for upload. The view is rendered into a picture of its
 * own, so that it can be copied again without rendering the scene.
 */
#include "ZELCamAnimationHostWindowFrame.h"

#include "ZELCamAnimationHostTextLine.h"

#include "Vid/ZELVidLayCollection.h"
#include "Vis/ZELViewer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Area = ZELCamAnimationHostWindowFrame::Area;

constexpr Area::Colour ViewGround{34, 36, 40, 255};
constexpr Area::Colour ViewFrame{150, 154, 162, 255};
constexpr Area::Colour BarTrack{214, 214, 208, 255};
constexpr Area::Colour BarThumb{128, 132, 140, 255};
constexpr ZELVidColor LabelGround(0, 0, 0, 0, 1.0F, 0, 0); // the ruler's own
constexpr ZELVidColor LabelInk(70, 72, 78, 255, 1.0F, 0, 0);
constexpr float LabelWidth = 48.0F;

// The comparisons are strict: rectangles that merely touch along an edge do not overlap.
bool Overlap(const ZELVidRectangle& a, const ZELVidRectangle& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

float Bottom(const ZELVidRectangle& r) { return r.Y + r.Height; }

} // namespace

// The dialog and both roots belong to the caller as well, so a reference is added to each; the new
// compositor's first reference is taken over as it is.
ZELCamAnimationHostWindowFrame::ZELCamAnimationHostWindowFrame(ZELCamAnimationHostDialog& dialog,
                                                               ZELVidWidget& status,
                                                               ZELVidWidget& tooltip)
    : Dialog(ZELRefPtr<ZELCamAnimationHostDialog>::Retain(&dialog)),
      StatusRoot(ZELRefPtr<ZELVidWidget>::Retain(&status)),
      TooltipRoot(ZELRefPtr<ZELVidWidget>::Retain(&tooltip)),
      Compositor(ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor())) {}

ZELCamAnimationHostWindowFrame::~ZELCamAnimationHostWindowFrame() = default;

// Counts the cells that fit side by side, at least one even when the width is too small. If the
// spacing were 8, cells of 160 in a width of 500 would give 508 / 168, rounded down to 3, and
// these take 496.
int ZELCamAnimationHostWindowFrame::ColumnsFor(float width, float cellWidth) {
  const float step = cellWidth + static_cast<float>(ZELCamAnimationHostDialog::Spacing);
  if (!(step > 0.0F) || !(width > cellWidth)) {
    return 1;
  }
  // n cells take n * cellWidth + (n - 1) * Spacing.
  const auto columns = static_cast<int>(
      std::floor((width + static_cast<float>(ZELCamAnimationHostDialog::Spacing)) / step));
  return std::clamp(columns, 1, ZELCamAnimationHostOptions::MaxColumns);
}

// Measuring has a side effect: the dialog keeps the column count set here, so the last call
// decides how the cells are really laid out. An empty dialog is measured with a cell width of 160.
float ZELCamAnimationHostWindowFrame::StripHeightFor(ZELCamAnimationHostDialog& dialog,
                                                     float width) {
  const float margin = ZELCamAnimationHostDialog::Margin;
  ZELCamAnimationThumbnailSnapshot* first = dialog.GetWidget(0);
  const float cellWidth = first != nullptr ? first->ComputeMinimumSize().GetX() : 160.0F;
  dialog.SetColumns(ColumnsFor(width - 2.0F * margin, cellWidth));
  return dialog.ComputeMinimumSize().GetY() + 2.0F * margin;
}

bool ZELCamAnimationHostWindowFrame::SetSize(unsigned int width, unsigned int height) {
  if (!Compositor) {
    return false;
  }
  Picture = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(std::max(width, 1U), std::max(height, 1U), ZELPixelImage_RGBA32));
  if (!Picture) {
    return false;
  }
  // Dropping the old view picture makes PlaceView create a new one, so the check at the end tells
  // whether that allocation worked.
  ViewPicture.Reset();
  Arrange();
  ViewInvalid = StripInvalid = StatusInvalid = RulerInvalid = true;
  return ViewPicture.Get() != nullptr;
}

// Lays out again at the same window size, after the strip's contents changed. The view is rendered
// again just when its image moved or changed size, or was already invalid.
void ZELCamAnimationHostWindowFrame::Relayout() {
  const ZELVidRectangle viewBefore = ViewImage;
  Arrange();
  StripInvalid = true;
  ViewInvalid = ViewInvalid || !(ViewImage == viewBefore);
}

// Shares out the height left above the ruler and status line. The view gets its least height first
// and then whatever the rows leave over. With room 600 and a least view of 300, rows of 200 give a
// view of 400 and no scrolling; rows of 450 give a view of 300, a strip of 300 and a MaxScroll of
// 150.
void ZELCamAnimationHostWindowFrame::Arrange() {
  const auto width = static_cast<float>(Picture->GetWidth());
  const auto height = static_cast<float>(Picture->GetHeight());
  const float room =
      std::max(0.0F, height - static_cast<float>(StatusHeight) - ZELCamAnimationHostRuler::Height);
  const float viewLeast =
      std::min(room, std::max(static_cast<float>(MinViewHeight), std::floor(room * ViewShare)));
  // The rows, narrower by the scroll bar when they need one.
  float rows = StripHeightFor(*Dialog, width);
  const bool scrolls = rows > room - viewLeast;
  if (scrolls) {
    // The narrower width may hold fewer columns and so need more rows, which is why the height is
    // measured again. This call also leaves the dialog with the columns that fit beside the bar.
    rows = StripHeightFor(*Dialog, width - ScrollBarWidth);
  }
  const float viewHeight = std::min(room, std::max(viewLeast, std::floor(room - rows)));
  View = {0.0F, 0.0F, width, viewHeight};
  Strip = {0.0F, viewHeight, width, room - viewHeight};
  StripRows = rows;
  MaxScroll = std::max(0.0F, rows - Strip.Height);
  // A scroll position from a taller strip may now lie past the end, so it is pulled back before
  // PlaceDialog uses it.
  Scroll = std::clamp(Scroll, 0.0F, MaxScroll);
  ScrollBar = MaxScroll > 0.0F
                  ? ZELVidRectangle{width - ScrollBarWidth, Strip.Y, ScrollBarWidth, Strip.Height}
                  : ZELVidRectangle{};
  Ruler.SetRectangle({0.0F, Bottom(Strip), width, ZELCamAnimationHostRuler::Height});
  Status = {0.0F, std::max(0.0F, height - static_cast<float>(StatusHeight)), width,
            static_cast<float>(StatusHeight)};
  StatusRoot->Layout(Status.X, Status.Y, Status.Width, Status.Height);
  PlaceDialog();
  PlaceView();
}

// Scrolling moves the whole dialog up by Scroll, so its area may begin above the strip or end
// below it.
void ZELCamAnimationHostWindowFrame::PlaceDialog() {
  const float margin = ZELCamAnimationHostDialog::Margin;
  const ZELMathPoint2Df size = Dialog->ComputeMinimumSize();
  DialogArea = {margin, Strip.Y + margin - Scroll, size.GetX(), size.GetY()};
  Dialog->Layout(DialogArea.X, DialogArea.Y, DialogArea.Width, DialogArea.Height);
}

void ZELCamAnimationHostWindowFrame::PlaceView() {
  // The viewer's own size is the thumbnails': the view shows its proportions.
  float graphicWidth = 0.0F;
  float graphicHeight = 0.0F;
  Dialog->GetViewer().GetGraphicSize(&graphicWidth, &graphicHeight);
  // The image is the largest one of the viewer's proportions that fits inside the inset, centred
  // in the view. A graphic of 200 x 100 in a room of 1000 x 400 is scaled by min(5, 4) = 4 to 800
  // x 400. Without a usable graphic size the image fills the room.
  const float roomWidth = std::max(View.Width - 2.0F * ViewInset, 1.0F);
  const float roomHeight = std::max(View.Height - 2.0F * ViewInset, 1.0F);
  const float scale = graphicWidth > 0.0F && graphicHeight > 0.0F
                          ? std::min(roomWidth / graphicWidth, roomHeight / graphicHeight)
                          : 0.0F;
  const float width = scale > 0.0F ? std::max(1.0F, std::floor(graphicWidth * scale)) : roomWidth;
  const float height =
      scale > 0.0F ? std::max(1.0F, std::floor(graphicHeight * scale)) : roomHeight;
  ViewImage = {std::floor(View.X + (View.Width - width) / 2),
               std::floor(View.Y + (View.Height - height) / 2), width, height};
  const auto pixels = static_cast<unsigned int>(width);
  const auto rows = static_cast<unsigned int>(height);
  // The picture is kept while its size stays the same, so a layout that merely moves the image
  // needs no allocation. A new picture holds no rendering yet and must be marked invalid.
  if (!ViewPicture || ViewPicture->GetWidth() != pixels || ViewPicture->GetHeight() != rows) {
    ViewPicture =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(pixels, rows, ZELPixelImage_RGBA32));
    ViewInvalid = true;
  }
}

void ZELCamAnimationHostWindowFrame::ScrollTo(float scroll) {
  // Whole pixels keep the cells at the same pixel alignment as they scroll. Callers may pass
  // values out of range, and a move that ends at the present position causes no redraw.
  const float wanted = std::clamp(std::round(scroll), 0.0F, MaxScroll);
  if (wanted == Scroll) {
    return;
  }
  Scroll = wanted;
  PlaceDialog();
  StripInvalid = true;
}

void ZELCamAnimationHostWindowFrame::ScrollBy(float pixels) { ScrollTo(Scroll + pixels); }

// Scrolls by the least amount that shows the rectangle with its margin. The top edge is tested
// first, so it wins when the rectangle is too tall for the strip.
void ZELCamAnimationHostWindowFrame::ScrollIntoView(const ZELVidRectangle& rectangle) {
  const float margin = ZELCamAnimationHostDialog::Margin;
  if (rectangle.Y - margin < Strip.Y) {
    ScrollBy(rectangle.Y - margin - Strip.Y);
  } else if (Bottom(rectangle) + margin > Bottom(Strip)) {
    ScrollBy(Bottom(rectangle) + margin - Bottom(Strip));
  }
}

// Gives the scroll position that centres the thumb on `y`, the reverse of DrawScrollBar. For a
// strip of 300 and rows of 600 the thumb is 150 long with 150 to travel; a pointer 150 below the
// strip's top gives (150 - 75) / 150 * 300 = 150. The result may lie outside the range, and
// ScrollTo clamps it.
float ZELCamAnimationHostWindowFrame::ScrollForBar(float y) const {
  if (!(MaxScroll > 0.0F) || !(StripRows > 0.0F)) {
    return 0.0F;
  }
  const float thumb = std::max(16.0F, Strip.Height * Strip.Height / StripRows);
  const float travel = std::max(Strip.Height - thumb, 1.0F);
  return (y - Strip.Y - thumb / 2) / travel * MaxScroll;
}

void ZELCamAnimationHostWindowFrame::InvalidateWidget(ZELVidWidget* widget) {
  // The dialog's child that holds the widget is its cell.
  ZELCommand* command = widget;
  // The walk ends at null for a widget outside the dialog, and for the dialog itself, since it is
  // not its own father. The branch below tells these two apart.
  while (command != nullptr && command->GetFather() != Dialog.Get()) {
    command = command->GetFather();
  }
  auto* cell = dynamic_cast<ZELVidWidget*>(command);
  if (cell == nullptr) {
    if (widget != nullptr && widget != Dialog.Get()) {
      StatusInvalid = true; // not in the strip: the status line's
    }
    StripInvalid = StripInvalid || widget == Dialog.Get();
    return;
  }
  // A cell is listed once however many of its widgets change, so it is drawn once. The reference
  // keeps it alive until Draw clears the list, even if the dialog lets it go in between.
  if (std::none_of(Cells.begin(), Cells.end(),
                   [cell](const ZELRefPtr<ZELVidWidget>& held) { return held.Get() == cell; })) {
    Cells.push_back(ZELRefPtr<ZELVidWidget>::Retain(cell));
  }
}

void ZELCamAnimationHostWindowFrame::ShowTooltip(const ZELVidRectangle& rectangle) {
  Tooltip = rectangle;
  TooltipShown = true;
  TooltipRoot->Layout(rectangle.X, rectangle.Y, rectangle.Width, rectangle.Height);
  // The tooltip has no flag of its own: a full strip redraw sets underTooltip, and that makes Draw
  // compose it.
  StripInvalid = true;
}

void ZELCamAnimationHostWindowFrame::HideTooltip() {
  if (TooltipShown) {
    TooltipShown = false;
    StripInvalid = true;
  }
}

bool ZELCamAnimationHostWindowFrame::IsInvalid() const {
  return ViewInvalid || StripInvalid || StatusInvalid || RulerInvalid || !Cells.empty();
}

// Paints from the bottom up: the strip first, then the view, ruler and status line over anything
// that spilled from it, and the tooltip last. Changing this order would leave parts of scrolled
// cells on the neighbours.
std::vector<Area> ZELCamAnimationHostWindowFrame::Draw(double seconds) {
  std::vector<Area> changed;
  const unsigned int width = Picture->GetWidth();
  const unsigned int height = Picture->GetHeight();
  // Widgets place and take out children as the pointer goes: they are laid
  // out where the grid puts them before they are drawn.
  if (StripInvalid || !Cells.empty()) {
    Dialog->Layout(DialogArea.X, DialogArea.Y, DialogArea.Width, DialogArea.Height);
  }
  // Copying is decided apart from rendering: spill from the strip calls for a new copy of the
  // view, but not for the scene to be rendered again.
  bool copyView = ViewInvalid;
  if (ViewInvalid) {
    RenderView();
  }
  bool underTooltip = false;
  DrawStripWidgets(seconds, changed, underTooltip);
  // Just the strip's own areas are in the list at this point. With the strip at 400, a dialog area
  // starting at 360 makes the view be copied again, and one that ends below the strip brings in
  // the ruler, and the status line if it reaches that far.
  for (const Area& area : changed) { // what spilled out of the strip is drawn again over it
    copyView = copyView || area.Y < static_cast<int>(Strip.Y);
    RulerInvalid = RulerInvalid || area.Y + area.Height > static_cast<int>(Bottom(Strip));
    StatusInvalid = StatusInvalid || area.Y + area.Height > static_cast<int>(Status.Y);
  }
  if (copyView) {
    CopyView();
    changed.push_back(Area::Of(View, width, height));
  }
  if (RulerInvalid) {
    DrawRuler(seconds);
    ++Drawn.Rulers;
    changed.push_back(Area::Of(Ruler.GetRectangle(), width, height));
  }
  if (StatusInvalid) {
    Compose(*StatusRoot, seconds);
    ++Drawn.Statuses;
    changed.push_back(Area::Of(Status, width, height));
  }
  // The tooltip lies over everything drawn beneath it.
  if (TooltipShown && underTooltip) {
    Compose(*TooltipRoot, seconds);
    changed.push_back(Area::Of(Tooltip, width, height));
  }
  Cells.clear();
  ViewInvalid = StripInvalid = StatusInvalid = RulerInvalid = false;
  // Areas clipped away to nothing are dropped, so the caller gets none without pixels to upload.
  std::erase_if(changed, [](const Area& area) { return area.Width <= 0 || area.Height <= 0; });
  return changed;
}

void ZELCamAnimationHostWindowFrame::DrawStripWidgets(double seconds, std::vector<Area>& changed,
                                                      bool& underTooltip) {
  const unsigned int width = Picture->GetWidth();
  const unsigned int height = Picture->GetHeight();
  // A full redraw covers every cell, so the list of single cells is not looked at.
  if (StripInvalid) {
    Fill(Strip);
    Compose(*Dialog, seconds);
    ++Drawn.Strips;
    DrawScrollBar();
    changed.push_back(Area::Of(Strip, width, height));
    // A scrolled dialog reaches past the strip. Its whole area is reported so that Draw sees the
    // spill and repaints the neighbours.
    if (DialogArea.Y < Strip.Y || Bottom(DialogArea) > Bottom(Strip)) {
      changed.push_back(Area::Of(DialogArea, width, height));
    }
    underTooltip = true;
    return;
  }
  for (const ZELRefPtr<ZELVidWidget>& cell : Cells) {
    const ZELVidRectangle& r = cell->GetRectangle();
    if (!Overlap(r, Strip)) {
      continue; // scrolled out of sight
    }
    ++Drawn.Cells;
    Fill(r);
    Compose(*cell, seconds);
    changed.push_back(Area::Of(r, width, height));
    // A cell drawn beneath the tooltip has painted over part of it, so the tooltip must be
    // composed again; cells elsewhere leave it alone.
    underTooltip = underTooltip || (TooltipShown && Overlap(r, Tooltip));
  }
}

void ZELCamAnimationHostWindowFrame::RenderView() {
  ++Drawn.Views;
  if (ViewPicture) {
    (void)Dialog->GetViewer().GetSupport().DrawPicture(*ViewPicture, 1);
  }
}

void ZELCamAnimationHostWindowFrame::CopyView() {
  const unsigned int width = Picture->GetWidth();
  const unsigned int height = Picture->GetHeight();
  Area::Fill(*Picture, Area::Of(View, width, height), ViewGround);
  const Area image = Area::Of(ViewImage, width, height);
  // The frame is a filled rectangle one pixel larger on each side, and the image copied next
  // covers all but its border. Fill clips it where the image touches the picture's edge.
  Area::Fill(*Picture, {image.X - 1, image.Y - 1, image.Width + 2, image.Height + 2}, ViewFrame);
  const std::uint8_t* from = ViewPicture ? ViewPicture->GetPixels() : nullptr;
  std::uint8_t* to = Picture->GetPixels();
  if (from == nullptr || to == nullptr) {
    return;
  }
  // The image area may have been cut at the window's edge, so the copy takes the smaller of both
  // sizes and stays within both pictures.
  const int columns = std::min(image.Width, static_cast<int>(ViewPicture->GetWidth()));
  const int rows = std::min(image.Height, static_cast<int>(ViewPicture->GetHeight()));
  for (int y = 0; y < rows; ++y) {
    // The two pictures have their own row strides, so rows are copied one at a time, at four bytes
    // a pixel.
    std::memcpy(to + static_cast<std::size_t>(image.Y + y) * Picture->GetRowStride() +
                    static_cast<std::size_t>(image.X) * 4,
                from + static_cast<std::size_t>(y) * ViewPicture->GetRowStride(),
                static_cast<std::size_t>(columns) * 4);
  }
}

// Labels are made on demand and reused by position: a draw with more numbers adds to the pool, and
// one with fewer leaves the rest unused. RulerTexts runs parallel to RulerLabels, so both must
// grow together.
void ZELCamAnimationHostWindowFrame::DrawRuler(double seconds) {
  Ruler.Draw(*Picture);
  const int step = Ruler.LabelStep();
  const ZELVidRectangle& area = Ruler.GetRectangle();
  std::size_t count = 0;
  // Starts at the first long tick that is not negative: First 7 with a label step of 10 gives 16 /
  // 10 * 10 = 10.
  for (int frame = (std::max(Ruler.GetFirst(), 0) + step - 1) / step * step;
       frame <= Ruler.GetLast(); frame += step, ++count) {
    if (count == RulerLabels.size()) {
      ZELVidCtlButton* text = nullptr;
      auto label =
          ZELCamAnimationHostTextLine::Make("RulerLabel", LabelGround, LabelInk, text,
                                            ZELCamAnimationHostTextLine::Alignment::Centre);
      if (!label || text == nullptr) {
        return; // out of memory: the ruler without its numbers
      }
      RulerLabels.push_back(std::move(label));
      RulerTexts.push_back(text);
    }
    RulerTexts[count]->SetLabel(ZELUnicodeString(std::to_string(frame).c_str()));
    const float x = Ruler.XOf(frame);
    // Half the label's width to the left, so that the centred number stands over its tick.
    RulerLabels[count]->Layout(x - LabelWidth / 2, area.Y, LabelWidth,
                               ZELCamAnimationHostRuler::LabelBand + 2.0F);
    Compose(*RulerLabels[count], seconds);
  }
}

void ZELCamAnimationHostWindowFrame::DrawScrollBar() {
  if (!(MaxScroll > 0.0F)) {
    return;
  }
  const Area bar = Area::Of(ScrollBar, Picture->GetWidth(), Picture->GetHeight());
  Area::Fill(*Picture, bar, BarTrack);
  // The thumb's length must match the one in ScrollForBar, or dragging would drift from the
  // pointer. For a strip of 300, rows of 600 and Scroll 150, the thumb is 150 long and starts 75
  // below the strip's top.
  const float thumb = std::max(16.0F, Strip.Height * Strip.Height / StripRows);
  const float top = Strip.Y + (Strip.Height - thumb) * Scroll / MaxScroll;
  const Area grip = Area::Of({ScrollBar.X + 2.0F, top, ScrollBar.Width - 4.0F, thumb},
                             Picture->GetWidth(), Picture->GetHeight());
  Area::Fill(*Picture, grip, BarThumb);
}

// Covers the old pixels before widgets are composed there, so that nothing of their former look is
// left around or behind them.
void ZELCamAnimationHostWindowFrame::Fill(const ZELVidRectangle& rectangle) {
  // The dialog's colour, opaque, as the strip's ground.
  const ZELVidColor& colour = Dialog->GetColor();
  Area::Fill(*Picture, Area::Of(rectangle, Picture->GetWidth(), Picture->GetHeight()),
             {colour.Red, colour.Green, colour.Blue, 255});
}

// The compositor's result is not used: a draw goes on to its next part whatever it was. SetSize
// has already refused a missing compositor.
void ZELCamAnimationHostWindowFrame::Compose(ZELVidWidget& root, double seconds) {
  (void)Compositor->Compose(root, *Picture, seconds);
}
