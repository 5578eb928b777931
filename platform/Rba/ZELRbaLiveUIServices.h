#pragma once
// Environments of the live rendering: each environment name is associated
// with an ambience and the dome image that lights it. Built in:
//
//   environment   ambience          dome image
//   "Studio"      "StudioAmbience"  "Studio.hdr"
//   "Outdoor"     "OutdoorAmbience" "Outdoor.hdr"
//   "Interior"    "InteriorAmbience" ""   (lit by its own lights: no dome)
//   "Custom"      "CustomAmbience"  "Custom.hdr"
//
// The host (or a test) can add or replace associations; ResetAssociatedAmbiences
// restores the built-in table. User-interface thread only.

#include "System/ZELPlatformExport.h"
#include "System/ZELString.h"
#include "System/ZELTypes.h"

class ZEL_PLATFORM_EXPORT ZELRbaLiveUIServices {
public:
  ZELRbaLiveUIServices() = delete;

  // Fills `ambience` and `domeImage` and returns S_OK for a known
  // environment; E_INVALIDARG and both left alone for an unknown one.
  static HRESULT RetrieveAssociatedAmbience(ZELString environment, ZELString& ambience,
                                            ZELString& domeImage);
  // Adds or replaces an association; E_INVALIDARG for an empty environment name.
  static HRESULT SetAssociatedAmbience(const ZELString& environment, const ZELString& ambience,
                                       const ZELString& domeImage);
  // E_INVALIDARG when the environment is not in the table.
  static HRESULT RemoveAssociatedAmbience(const ZELString& environment);
  static void ResetAssociatedAmbiences();
};
