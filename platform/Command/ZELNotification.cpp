#include "Command/ZELNotification.h"

ZEL_DEFINE_CLASS(ZELNotification, ZELBaseUnknown, "ZELCommand")

ZELNotification::ZELNotification(const ZELString& name) : Name(name) {}

ZELNotification::~ZELNotification() = default;
