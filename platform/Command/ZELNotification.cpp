/*
 * Builds an owner-based name on first request and keeps it for later calls. ForgetOwner must run
 * while the owner's string still exists.
 */
#include "Command/ZELNotification.h"

#include <cstring>
#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELNotification, ZELBaseUnknown, "ZELCommand")

ZELNotification::ZELNotification(ZELString name)
    : Name(std::make_unique<ZELString>(std::move(name))) {}

ZELNotification::ZELNotification(const ZELString& ownerName, const char* what)
    : OwnerName(&ownerName), What(what) {}

ZELNotification::~ZELNotification() = default;

const ZELString& ZELNotification::GetName() const {
  static const ZELString none;
  if (Name == nullptr && OwnerName != nullptr) {
    try {
      auto built = std::make_unique<ZELString>();
      // The 1 is for the dot: "Apply" and "Click" need 5 + 1 + 5 = 11 bytes.
      built->Reserve(OwnerName->GetLengthInBytes() + 1 + std::strlen(What));
      built->Append(*OwnerName).Append(".").Append(What);
      Name = std::move(built);
    } catch (const std::bad_alloc&) {
      return none; // no memory for it now; asked again later
    }
  }
  return Name != nullptr ? *Name : none;
}

void ZELNotification::ForgetOwner() {
  if (OwnerName != nullptr && GetRefCount() > 1) {
    (void)GetName();
  }
  // Cleared even when no name was built, so a later GetName cannot read the departed owner's
  // string.
  OwnerName = nullptr;
}
