#include "Vid/ZELVidLayGrid.h"

#include "Vid/ZELVidDescribe.h"

#include <algorithm>
#include <numeric>

ZEL_DEFINE_CLASS(ZELVidLayGrid, ZELVidLayCollection, "ZELVid")

namespace {

// Total length of `count` tracks from `first`, with the spacing between them.
float SpanLength(const std::vector<float>& tracks, int first, int count, float spacing) {
  const auto begin = tracks.begin() + first;
  return std::accumulate(begin, begin + count, 0.0F) + spacing * static_cast<float>(count - 1);
}

float TotalLength(const std::vector<float>& tracks, float spacing) {
  if (tracks.empty()) {
    return 0.0F;
  }
  return SpanLength(tracks, 0, static_cast<int>(tracks.size()), spacing);
}

// Makes the tracks [first, first + count) hold `need`: single tracks grow to
// it, a span shares what it lacks evenly.
void Require(std::vector<float>& tracks, int first, int count, float need, float spacing) {
  const float lacking = need - SpanLength(tracks, first, count, spacing);
  if (lacking <= 0.0F) {
    return;
  }
  const float share = lacking / static_cast<float>(count);
  for (int i = first; i < first + count; ++i) {
    tracks[static_cast<std::size_t>(i)] += share;
  }
}

// One axis of a child inside its cell: position and length from the two
// edge flags and the child's minimum length.
void PlaceOnAxis(float cellStart, float cellLength, float minimum, bool attachStart, bool attachEnd,
                 float& start, float& length) {
  const float least = std::min(minimum, cellLength); // a child never leaves its cell
  if (attachStart && attachEnd) {
    start = cellStart;
    length = cellLength;
  } else if (attachStart) {
    start = cellStart;
    length = least;
  } else if (attachEnd) {
    start = cellStart + cellLength - least;
    length = least;
  } else {
    start = cellStart + (cellLength - least) / 2.0F;
    length = least;
  }
}

// Start of each track once `tracks` have been given their final lengths.
std::vector<float> TrackStarts(const std::vector<float>& tracks, float origin, float spacing) {
  std::vector<float> starts(tracks.size());
  float position = origin;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    starts[i] = position;
    position += tracks[i] + spacing;
  }
  return starts;
}

// Gives the room beyond the tracks' needs to all tracks in equal parts.
void Spread(std::vector<float>& tracks, float available, float spacing) {
  const float extra = available - TotalLength(tracks, spacing);
  if (tracks.empty() || extra <= 0.0F) {
    return;
  }
  const float share = extra / static_cast<float>(tracks.size());
  for (float& track : tracks) {
    track += share;
  }
}

} // namespace

ZELVidLayGrid::ZELVidLayGrid(ZELCommand* father, const ZELString& name)
    : ZELVidLayCollection(father, name) {}

ZELVidLayGrid::~ZELVidLayGrid() = default;

void ZELVidLayGrid::SetCellSpacing(int spacing) { CellSpacing = std::max(spacing, 0); }

void ZELVidLayGrid::SetConstraints(ZELVidWidget* child,
                                   const ZELVidLayGridConstraints& constraints) {
  const bool cellValid = constraints.GetRow() >= 0 && constraints.GetColumn() >= 0 &&
                         constraints.GetRowSpan() >= 1 && constraints.GetColumnSpan() >= 1 &&
                         constraints.GetRowSpan() <= MaxTracks - constraints.GetRow() &&
                         constraints.GetColumnSpan() <= MaxTracks - constraints.GetColumn();
  if (!cellValid) {
    return;
  }
  AddPlacement(child, constraints);
}

ZELVidLayGrid::GridTracks ZELVidLayGrid::ComputeTracks() const {
  const auto spacing = static_cast<float>(CellSpacing);
  GridTracks tracks;
  // As many rows and columns as the placed children reach.
  int rowCount = 0;
  int columnCount = 0;
  for (const PlacementRecord& placement : GetPlacements()) {
    const ZELVidLayGridConstraints& c = placement.Constraints;
    rowCount = std::max(rowCount, c.GetRow() + c.GetRowSpan());
    columnCount = std::max(columnCount, c.GetColumn() + c.GetColumnSpan());
  }
  tracks.Rows.assign(static_cast<std::size_t>(rowCount), 0.0F);
  tracks.Columns.assign(static_cast<std::size_t>(columnCount), 0.0F);
  // Children in one track first, then the spanning ones, so a span only
  // adds what the single tracks do not already give it.
  for (const bool spanning : {false, true}) {
    for (const PlacementRecord& placement : GetPlacements()) {
      if (!placement.Child->TakesRoomInLayout()) {
        continue;
      }
      const ZELVidLayGridConstraints& c = placement.Constraints;
      const ZELMathPoint2Df minimum = placement.Child->ComputeMinimumSize();
      if ((c.GetColumnSpan() > 1) == spanning) {
        Require(tracks.Columns, c.GetColumn(), c.GetColumnSpan(), minimum.GetX(), spacing);
      }
      if ((c.GetRowSpan() > 1) == spanning) {
        Require(tracks.Rows, c.GetRow(), c.GetRowSpan(), minimum.GetY(), spacing);
      }
    }
  }
  return tracks;
}

ZELMathPoint2Df ZELVidLayGrid::ComputeMinimumSize() const {
  const auto spacing = static_cast<float>(CellSpacing);
  const GridTracks tracks = ComputeTracks();
  const ZELMathPoint2Df own = ZELVidLayCollection::ComputeMinimumSize();
  return {std::max(own.GetX(), TotalLength(tracks.Columns, spacing)),
          std::max(own.GetY(), TotalLength(tracks.Rows, spacing))};
}

void ZELVidLayGrid::Layout(float x, float y, float width, float height) {
  ZELVidLayCollection::Layout(x, y, width, height);
  const auto spacing = static_cast<float>(CellSpacing);
  // Track lengths: the children's needs, then the room left spread evenly.
  GridTracks tracks = ComputeTracks();
  Spread(tracks.Columns, width, spacing);
  Spread(tracks.Rows, height, spacing);
  const std::vector<float> columnStarts = TrackStarts(tracks.Columns, x, spacing);
  const std::vector<float> rowStarts = TrackStarts(tracks.Rows, y, spacing);
  // Each placed child inside its cell, then its own children inside it.
  for (const PlacementRecord& placement : GetPlacements()) {
    const ZELVidLayGridConstraints& c = placement.Constraints;
    const float cellX = columnStarts[static_cast<std::size_t>(c.GetColumn())];
    const float cellY = rowStarts[static_cast<std::size_t>(c.GetRow())];
    const float cellWidth = SpanLength(tracks.Columns, c.GetColumn(), c.GetColumnSpan(), spacing);
    const float cellHeight = SpanLength(tracks.Rows, c.GetRow(), c.GetRowSpan(), spacing);
    const ZELMathPoint2Df minimum = placement.Child->ComputeMinimumSize();
    float childX = 0.0F;
    float childY = 0.0F;
    float childWidth = 0.0F;
    float childHeight = 0.0F;
    PlaceOnAxis(cellX, cellWidth, minimum.GetX(), c.GetAttachLeft() != 0, c.GetAttachRight() != 0,
                childX, childWidth);
    PlaceOnAxis(cellY, cellHeight, minimum.GetY(), c.GetAttachTop() != 0, c.GetAttachBottom() != 0,
                childY, childHeight);
    placement.Child->Layout(childX, childY, childWidth, childHeight);
  }
}

void ZELVidLayGrid::Describe(std::string& text) const {
  ZELVidLayCollection::Describe(text);
  ZELVidDescribe::Append(text, "cellSpacing", CellSpacing);
}
