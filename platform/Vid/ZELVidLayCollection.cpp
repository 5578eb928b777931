/*
 * Keeps one ordered list of weak child pointers with their constraints, and lets it drive
 * everything else: Draw and DumpChildren walk it forwards, HitTest backwards. Entries come in
 * through AddPlacement and go out through RemoveWidget or, when the child leaves the tree,
 * ChildDetached. A child that is not in the list is neither drawn, hit nor dumped here.
 */
#include "Vid/ZELVidLayCollection.h"

#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidPaint.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELVidLayCollection, ZELVidContainer, "ZELVid")

ZELVidLayCollection::ZELVidLayCollection(ZELCommand* father, const ZELString& name)
    : ZELVidContainer(father, name) {}

ZELVidLayCollection::~ZELVidLayCollection() {
  // The children are released by the command tree after this; none of them
  // may be reached through the layout any more.
  Placements.clear();
}

void ZELVidLayCollection::SetConstraints(ZELVidWidget* /*child*/,
                                         const ZELVidLayGridConstraints& /*constraints*/) {}

bool ZELVidLayCollection::AddPlacement(ZELVidWidget* child,
                                       const ZELVidLayGridConstraints& constraints) {
  // Draw and HitTest use Child without a null check, so null must be stopped here.
  if (child == nullptr || child->GetFather() != this) {
    return false;
  }
  const auto found = std::find_if(Placements.begin(), Placements.end(),
                                  [child](const PlacementRecord& p) { return p.Child == child; });
  // Updating in place keeps each child in the list at most once, which is why the removals can
  // stop at the first match.
  if (found != Placements.end()) {
    found->Constraints = constraints; // keeps its place in the order
  } else {
    Placements.push_back(PlacementRecord{child, constraints});
  }
  return true;
}

void ZELVidLayCollection::RemoveWidget(ZELVidWidget* child) {
  const auto found = std::find_if(Placements.begin(), Placements.end(),
                                  [child](const PlacementRecord& p) { return p.Child == child; });
  if (found != Placements.end()) {
    // Later entries move down: after index 1 of three is erased, the old index 2 answers to
    // GetPlaced(1).
    Placements.erase(found);
  }
}

void ZELVidLayCollection::ChildDetached(ZELCommand* child) {
  const auto found =
      std::find_if(Placements.begin(), Placements.end(), [child](const PlacementRecord& p) {
        // The argument may be any command, so the stored widget is converted up to the base
        // instead of the argument down.
        return static_cast<const ZELCommand*>(p.Child) == child;
      });
  if (found != Placements.end()) {
    Placements.erase(found);
  }
  ZELVidContainer::ChildDetached(child);
}

ZELVidWidget* ZELVidLayCollection::GetPlaced(int index) const {
  if (index < 0 || index >= GetPlacedCount()) {
    return nullptr;
  }
  return Placements[static_cast<std::size_t>(index)].Child;
}

const ZELVidLayGridConstraints*
ZELVidLayCollection::GetPlacedConstraints(const ZELVidWidget* child) const {
  const auto found = std::find_if(Placements.begin(), Placements.end(),
                                  [child](const PlacementRecord& p) { return p.Child == child; });
  // Points into the vector: placing or removing a child can invalidate it, so it should not be
  // kept across such calls.
  return found == Placements.end() ? nullptr : &found->Constraints;
}

bool ZELVidLayCollection::IsPlaced(const ZELVidWidget* child) const {
  return GetPlacedConstraints(child) != nullptr;
}

ZELVidCtlButton* ZELVidLayCollection::HitTest(float x, float y, bool& caught) {
  caught = false;
  // A child reaching outside the collection's rectangle cannot be hit there.
  if (GetVisibleFlag() == 0 || !GetRectangle().Contains(x, y)) {
    return nullptr;
  }
  // The last placed is on top: it gets the first try.
  for (auto placement = Placements.rbegin(); placement != Placements.rend(); ++placement) {
    bool childCaught = false;
    ZELVidCtlButton* hit = placement->Child->HitTest(x, y, childCaught);
    // The search ends on caught, not on hit: a child can catch the pointer without giving a
    // button, and null is then the answer although lower children lie beneath.
    if (childCaught) {
      caught = true;
      return hit;
    }
  }
  return nullptr; // the collection itself lets the pointer through
}

void ZELVidLayCollection::Draw(ZELPixelImage& target) const {
  if (GetVisibleFlag() == 0) {
    return;
  }
  // Goes first so the children blend over it; with the initial alpha of 0 it leaves the target's
  // pixels unchanged.
  ZELVidPaint::FillRectangle(target, GetRectangle(), Color);
  for (const PlacementRecord& placement : Placements) {
    if (placement.Child->GetVisibleFlag() != 0) {
      placement.Child->Draw(target);
    }
  }
}

void ZELVidLayCollection::Describe(std::string& text) const {
  ZELVidContainer::Describe(text);
  ZELVidDescribe::Append(text, "color", Color);
  ZELVidDescribe::Append(text, "placed", GetPlacedCount());
}

void ZELVidLayCollection::DumpChildren(std::string& text, int depth) const {
  // Hidden children are dumped too, unlike in Draw. Each level indents by two spaces, so depth 2
  // starts with four.
  for (const PlacementRecord& placement : Placements) {
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
    placement.Child->Describe(text);
    ZELVidDescribe::Append(text, "constraints", placement.Constraints);
    text += '\n';
    placement.Child->DumpChildren(text, depth + 1);
  }
}
