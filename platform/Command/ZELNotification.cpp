#include "Command/ZELNotification.h"

#include <utility>

ZEL_DEFINE_CLASS(ZELNotification, ZELBaseUnknown, "ZELCommand")

ZELNotification::ZELNotification(ZELString name) : Name(std::move(name)) {}

ZELNotification::~ZELNotification() = default;
