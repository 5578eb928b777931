#pragma once
// A notification: an object that a command sends to another command to say
// that something happened (a click, the pointer entering). Receivers tell
// notifications apart by identity, comparing pointers; the optional name is
// for inspection only. Whoever makes a notification owns its reference;
// a button, for instance, makes its own and releases them when it goes.
//
// A notification of an owner's (a button's click) is named after it,
// "<owner's name>.<what>"; that name is put together only when somebody asks
// for it, so that the many notifications of a dialog's buttons cost no text
// of their own. Such an owner calls ForgetOwner as it goes.
//
//   auto click = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(ZELString("Apply.Click")));
//   button->SendNotification(dialog, click.Get()); // released when `click` goes

#include "System/ZELBaseUnknown.h"
#include "System/ZELString.h"

#include <memory>

class ZEL_PLATFORM_EXPORT ZELNotification : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELNotification)

public:
  ZELNotification() = default;
  explicit ZELNotification(ZELString name);
  // Named "<ownerName>.<what>". `ownerName` must stay as it is until the
  // owner calls ForgetOwner; `what` is text that lasts as long as the program.
  ZELNotification(const ZELString& ownerName, const char* what);
  ZELNotification(const ZELNotification&) = delete;
  ZELNotification& operator=(const ZELNotification&) = delete;
  ~ZELNotification() override;

  // Empty for a notification made without a name.
  [[nodiscard]] const ZELString& GetName() const;
  // The owner is going: a notification that somebody else still holds puts
  // its name together now, from the owner's while it is still there.
  void ForgetOwner();

private:
  mutable std::unique_ptr<ZELString> Name; // made when first asked for, or given
  const ZELString* OwnerName = nullptr;    // borrowed from the owner until ForgetOwner
  const char* What = nullptr;
};
