#pragma once
// A notification: an object that a command sends to another command to say
// that something happened (a click, the pointer entering). Receivers tell
// notifications apart by identity, comparing pointers; the optional name is
// for inspection only. Whoever makes a notification owns its reference;
// a button, for instance, makes its own and releases them when it goes.
//
//   auto click = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("Apply.Click")));
//   button->SendNotification(dialog, click.Get()); // released when `click` goes

#include "System/ZELBaseUnknown.h"
#include "System/ZELString.h"

class ZEL_PLATFORM_EXPORT ZELNotification : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELNotification)

public:
  ZELNotification() = default;
  explicit ZELNotification(ZELString name);
  ZELNotification(const ZELNotification&) = delete;
  ZELNotification& operator=(const ZELNotification&) = delete;
  ~ZELNotification() override;

  [[nodiscard]] const ZELString& GetName() const { return Name; }

private:
  ZELString Name;
};
