#pragma once
// A widget that presents a model: the base of the toolkit's containers.
// It adds nothing to ZELVidWidget here; it keeps the class tree of the toolkit.

#include "Vid/ZELVidWidget.h"

class ZEL_PLATFORM_EXPORT ZELVidModelWidget : public ZELVidWidget {
  ZEL_DECLARE_CLASS(ZELVidModelWidget)

public:
  ZELVidModelWidget(ZELCommand* father, const ZELString& name);
  ~ZELVidModelWidget() override;
};
