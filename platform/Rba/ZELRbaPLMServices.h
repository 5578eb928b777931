#pragma once
// The rendering services' access to the product structure: the root product
// of the session. The host (or a test) installs it with SetRootProduct; the
// services hold one reference on it until it is replaced or removed. There is
// none at start. User-interface thread only.
//
//   ZELRefPtr<ZELIPrdObject> root;
//   (void)ZELRbaPLMServices::GetRootProduct(root.Out());
//   if (root) { ... }

#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"

class ZELIPrdObject;

class ZEL_PLATFORM_EXPORT ZELRbaPLMServices {
public:
  ZELRbaPLMServices() = delete;

  // *product receives the root product with a reference for the caller and
  // S_OK, or null and S_FALSE when there is none. E_POINTER for a null
  // out-pointer.
  static HRESULT GetRootProduct(ZELIPrdObject** product);
  // Takes its own reference on `product` and drops the one on the previous
  // root; null removes the root.
  static void SetRootProduct(ZELIPrdObject* product);
};
