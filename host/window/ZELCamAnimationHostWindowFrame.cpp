#include "ZELCamAnimationHostWindowFrame.h"

#include "Vid/ZELVidLayCollection.h"
#include "Vis/ZELViewer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Area = ZELCamAnimationHostWindowFrame::Area;

// The first pixel whose centre lies at or after `edge`, as the toolkit's painter counts.
int FirstCentreAtOrAfter(float edge) { return static_cast<int>(std::ceil(edge - 0.5F)); }

// The pixels of `r` inside a picture of `width` x `height`.
Area PixelsOf(const ZELVidRectangle& r, unsigned int width, unsigned int height) {
  const int left = std::clamp(FirstCentreAtOrAfter(r.X), 0, static_cast<int>(width));
  const int top = std::clamp(FirstCentreAtOrAfter(r.Y), 0, static_cast<int>(height));
  const int right = std::clamp(FirstCentreAtOrAfter(r.X + r.Width), left, static_cast<int>(width));
  const int bottom =
      std::clamp(FirstCentreAtOrAfter(r.Y + r.Height), top, static_cast<int>(height));
  return {left, top, right - left, bottom - top};
}

bool Overlap(const ZELVidRectangle& a, const ZELVidRectangle& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
         b.Y < a.Y + a.Height;
}

} // namespace

ZELCamAnimationHostWindowFrame::ZELCamAnimationHostWindowFrame(ZELCamAnimationHostDialog& dialog,
                                                               ZELVidWidget& status,
                                                               ZELVidWidget& tooltip)
    : Dialog(ZELRefPtr<ZELCamAnimationHostDialog>::Retain(&dialog)),
      StatusRoot(ZELRefPtr<ZELVidWidget>::Retain(&status)),
      TooltipRoot(ZELRefPtr<ZELVidWidget>::Retain(&tooltip)),
      Compositor(ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor())) {}

ZELCamAnimationHostWindowFrame::~ZELCamAnimationHostWindowFrame() = default;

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

bool ZELCamAnimationHostWindowFrame::SetSize(unsigned int width, unsigned int height) {
  if (!Compositor) {
    return false;
  }
  Picture = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(std::max(width, 1U), std::max(height, 1U), ZELPixelImage_RGBA32));
  if (!Picture) {
    return false;
  }
  ViewPicture.Reset();
  Arrange();
  ViewInvalid = StripInvalid = StatusInvalid = true;
  return ViewPicture.Get() != nullptr;
}

void ZELCamAnimationHostWindowFrame::Relayout() {
  const float viewHeight = View.Height;
  Arrange();
  StripInvalid = true;
  ViewInvalid = ViewInvalid || View.Height != viewHeight;
}

void ZELCamAnimationHostWindowFrame::Arrange() {
  const auto width = static_cast<float>(Picture->GetWidth());
  const auto height = static_cast<float>(Picture->GetHeight());
  const float margin = ZELCamAnimationHostDialog::Margin;
  // 1. The strip's columns and rows for the width.
  ZELCamAnimationThumbnailSnapshot* first = Dialog->GetWidget(0);
  const float cellWidth = first != nullptr ? first->ComputeMinimumSize().GetX() : 160.0F;
  Dialog->SetColumns(ColumnsFor(width - 2.0F * margin, cellWidth));
  const ZELMathPoint2Df dialogSize = Dialog->ComputeMinimumSize();
  // 2. The view takes what the strip and the status line leave.
  const float stripHeight = dialogSize.GetY() + 2.0F * margin;
  const float status = static_cast<float>(StatusHeight);
  const float viewHeight = std::max(static_cast<float>(MinViewHeight),
                                    std::floor(height - stripHeight - status));
  View = {0.0F, 0.0F, width, std::min(viewHeight, height)};
  Strip = {0.0F, View.Height, width, std::max(0.0F, height - View.Height - status)};
  Status = {0.0F, std::max(0.0F, height - status), width, status};
  DialogArea = {margin, View.Height + margin, dialogSize.GetX(), dialogSize.GetY()};
  Dialog->Layout(DialogArea.X, DialogArea.Y, DialogArea.Width, DialogArea.Height);
  StatusRoot->Layout(Status.X, Status.Y, Status.Width, Status.Height);
  // 3. The viewer draws at the view's size.
  const auto viewPixels = PixelsOf(View, Picture->GetWidth(), Picture->GetHeight());
  if (!ViewPicture || static_cast<int>(ViewPicture->GetWidth()) != viewPixels.Width ||
      static_cast<int>(ViewPicture->GetHeight()) != viewPixels.Height) {
    ViewPicture = ZELRefPtr<ZELPixelImage>::Adopt(
        ZELPixelImage::Create(static_cast<unsigned int>(std::max(viewPixels.Width, 1)),
                              static_cast<unsigned int>(std::max(viewPixels.Height, 1)),
                              ZELPixelImage_RGBA32));
    Dialog->GetViewer().SetGraphicSize(static_cast<float>(viewPixels.Width),
                                       static_cast<float>(viewPixels.Height));
    ViewInvalid = true;
  }
}

void ZELCamAnimationHostWindowFrame::InvalidateWidget(ZELVidWidget* widget) {
  // The dialog's child that holds the widget is its cell.
  ZELCommand* command = widget;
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
  if (std::none_of(Cells.begin(), Cells.end(),
                   [cell](const ZELRefPtr<ZELVidWidget>& held) { return held.Get() == cell; })) {
    Cells.push_back(ZELRefPtr<ZELVidWidget>::Retain(cell));
  }
}

void ZELCamAnimationHostWindowFrame::ShowTooltip(const ZELVidRectangle& rectangle) {
  Tooltip = rectangle;
  TooltipShown = true;
  TooltipRoot->Layout(rectangle.X, rectangle.Y, rectangle.Width, rectangle.Height);
  StripInvalid = StatusInvalid = true;
}

void ZELCamAnimationHostWindowFrame::HideTooltip() {
  if (TooltipShown) {
    TooltipShown = false;
    StripInvalid = StatusInvalid = true;
  }
}

bool ZELCamAnimationHostWindowFrame::IsInvalid() const {
  return ViewInvalid || StripInvalid || StatusInvalid || !Cells.empty();
}

std::vector<Area> ZELCamAnimationHostWindowFrame::Draw(double seconds) {
  std::vector<Area> changed;
  const unsigned int width = Picture->GetWidth();
  const unsigned int height = Picture->GetHeight();
  bool underTooltip = false;
  // Widgets place and take out children as the pointer goes: they are laid
  // out where the grid puts them before they are drawn.
  if (StripInvalid || !Cells.empty()) {
    Dialog->Layout(DialogArea.X, DialogArea.Y, DialogArea.Width, DialogArea.Height);
  }
  if (ViewInvalid) {
    DrawView();
    changed.push_back(PixelsOf(View, width, height));
  }
  if (StripInvalid) {
    Fill(Strip);
    Compose(*Dialog, seconds);
    ++Drawn.Strips;
    changed.push_back(PixelsOf(Strip, width, height));
    underTooltip = true;
  } else {
    for (const ZELRefPtr<ZELVidWidget>& cell : Cells) {
      DrawCell(*cell, seconds);
      changed.push_back(PixelsOf(cell->GetRectangle(), width, height));
      underTooltip = underTooltip || (TooltipShown && Overlap(cell->GetRectangle(), Tooltip));
    }
  }
  if (StatusInvalid) {
    Compose(*StatusRoot, seconds);
    ++Drawn.Statuses;
    changed.push_back(PixelsOf(Status, width, height));
    underTooltip = true;
  }
  // The tooltip lies over everything drawn beneath it.
  if (TooltipShown && underTooltip) {
    Compose(*TooltipRoot, seconds);
    changed.push_back(PixelsOf(Tooltip, width, height));
  }
  Cells.clear();
  ViewInvalid = StripInvalid = StatusInvalid = false;
  std::erase_if(changed, [](const Area& area) { return area.Width <= 0 || area.Height <= 0; });
  return changed;
}

void ZELCamAnimationHostWindowFrame::DrawView() {
  ++Drawn.Views;
  const Area area = PixelsOf(View, Picture->GetWidth(), Picture->GetHeight());
  if (!ViewPicture || area.Width <= 0 || area.Height <= 0 ||
      ZELFailed(Dialog->GetViewer().GetSupport().DrawPicture(*ViewPicture, 1))) {
    return;
  }
  const std::uint8_t* from = ViewPicture->GetPixels();
  std::uint8_t* to = Picture->GetPixels();
  if (from == nullptr || to == nullptr) {
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(area.Width) * 4;
  for (int y = 0; y < area.Height; ++y) {
    std::memcpy(to + static_cast<std::size_t>(area.Y + y) * Picture->GetRowStride() +
                    static_cast<std::size_t>(area.X) * 4,
                from + static_cast<std::size_t>(y) * ViewPicture->GetRowStride(), rowBytes);
  }
}

void ZELCamAnimationHostWindowFrame::DrawCell(ZELVidWidget& widget, double seconds) {
  ++Drawn.Cells;
  Fill(widget.GetRectangle());
  Compose(widget, seconds);
}

void ZELCamAnimationHostWindowFrame::Fill(const ZELVidRectangle& rectangle) {
  // The dialog's colour, opaque, as the strip's ground.
  const ZELVidColor& colour = Dialog->GetColor();
  const std::uint8_t rgba[4] = {colour.Red, colour.Green, colour.Blue, 255};
  const Area area = PixelsOf(rectangle, Picture->GetWidth(), Picture->GetHeight());
  std::uint8_t* pixels = Picture->GetPixels();
  if (pixels == nullptr) {
    return;
  }
  for (int y = area.Y; y < area.Y + area.Height; ++y) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(y) * Picture->GetRowStride();
    for (int x = area.X; x < area.X + area.Width; ++x) {
      std::memcpy(row + static_cast<std::size_t>(x) * 4, rgba, 4);
    }
  }
}

void ZELCamAnimationHostWindowFrame::Compose(ZELVidWidget& root, double seconds) {
  (void)Compositor->Compose(root, *Picture, seconds);
}
