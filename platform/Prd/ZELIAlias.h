#pragma once
// The alias of a product: the label a user gave it, shown instead of its part
// number. Products that carry an alias answer this interface to QueryInterface.
//
// The order of the virtual operations is part of the platform's binary
// interface: SetAlias, then GetAlias, right after those of ZELBaseUnknown.

#include "System/ZELBaseUnknown.h"
#include "System/ZELUnicodeString.h"

extern ZEL_PLATFORM_EXPORT const IID IID_ZELIAlias;

class ZEL_PLATFORM_EXPORT ZELIAlias : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELIAlias)

public:
  virtual HRESULT SetAlias(const ZELUnicodeString& alias) = 0;
  // The product label; may be empty.
  virtual ZELUnicodeString GetAlias() const = 0;

protected:
  ZELIAlias() = default;
  ZELIAlias(const ZELIAlias&) = default;
  ZELIAlias& operator=(const ZELIAlias&) = default;
};
