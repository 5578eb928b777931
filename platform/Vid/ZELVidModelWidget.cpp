/*
 * Defines the class through its macro and passes father and name to ZELVidWidget.
 */
#include "Vid/ZELVidModelWidget.h"

ZEL_DEFINE_CLASS(ZELVidModelWidget, ZELVidWidget, "ZELVid")

ZELVidModelWidget::ZELVidModelWidget(ZELCommand* father, const ZELString& name)
    : ZELVidWidget(father, name) {}

ZELVidModelWidget::~ZELVidModelWidget() = default;
