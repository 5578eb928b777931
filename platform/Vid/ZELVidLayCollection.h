#pragma once
// A container that lays out some of its child widgets: the placed ones.
// Placing a child (SetConstraints) adds it at the end of the placement order,
// which is the drawing order: a later child is drawn over the earlier ones
// and is the first hit by the pointer. Placing a child that is already placed
// only gives it new constraints; it keeps its place. RemoveWidget takes a child
// out of the layout without destroying it; it can be placed again later.
// Only children of the collection can be placed. The collection holds no
// reference on what it places: a child that leaves the collection (Destroy,
// or the collection going away) leaves the placement too.
//
//   grid->SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
//   grid->RemoveWidget(button);

#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidContainer.h"
#include "Vid/ZELVidLayGridConstraints.h"

#include <vector>

class ZEL_PLATFORM_EXPORT ZELVidLayCollection : public ZELVidContainer {
  ZEL_DECLARE_CLASS(ZELVidLayCollection)

public:
  ZELVidLayCollection(ZELCommand* father, const ZELString& name);
  ~ZELVidLayCollection() override;

  // The collection's own background, painted under its children.
  void SetColor(const ZELVidColor& color) { Color = color; }
  [[nodiscard]] const ZELVidColor& GetColor() const { return Color; }

  // Places `child` or gives it new constraints. A collection without cells
  // takes no grid constraints and ignores the call; ZELVidLayGrid places.
  virtual void SetConstraints(ZELVidWidget* child, const ZELVidLayGridConstraints& constraints);
  // Takes `child` out of the layout; a child that is not placed is left alone.
  void RemoveWidget(ZELVidWidget* child);

  // Inspection, in placement order.
  [[nodiscard]] int GetPlacedCount() const { return static_cast<int>(Placements.size()); }
  [[nodiscard]] ZELVidWidget* GetPlaced(int index) const;
  // The collection's copy of the child's constraints, or null when not placed.
  [[nodiscard]] const ZELVidLayGridConstraints*
  GetPlacedConstraints(const ZELVidWidget* child) const;
  [[nodiscard]] bool IsPlaced(const ZELVidWidget* child) const;

  ZELVidCtlButton* HitTest(float x, float y, bool& caught) override;
  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;
  void DumpChildren(std::string& text, int depth) const override;

protected:
  struct PlacementRecord {
    ZELVidWidget* Child = nullptr; // weak: the child belongs to the collection as father
    ZELVidLayGridConstraints Constraints;
  };

  // Adds or updates the placement; refuses (false) a widget that is not a child.
  bool AddPlacement(ZELVidWidget* child, const ZELVidLayGridConstraints& constraints);
  [[nodiscard]] const std::vector<PlacementRecord>& GetPlacements() const { return Placements; }

  void ChildDetached(ZELCommand* child) override;

private:
  ZELVidColor Color{0, 0, 0, 0, 1.0F, 0, 0}; // transparent until set
  std::vector<PlacementRecord> Placements;
};
