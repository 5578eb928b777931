#pragma once
// A widget whose child commands include widgets that it shows. The children
// belong to the container as their father (see ZELCommand).

#include "Vid/ZELVidModelWidget.h"

class ZEL_PLATFORM_EXPORT ZELVidContainer : public ZELVidModelWidget {
  ZEL_DECLARE_CLASS(ZELVidContainer)

public:
  ZELVidContainer(ZELCommand* father, const ZELString& name);
  ~ZELVidContainer() override;

  // The direct child widget with this name, or null.
  [[nodiscard]] ZELVidWidget* FindChildWidget(const ZELString& name) const;
};
