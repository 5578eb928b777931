/*
 * Looks up and edits one process-wide table that maps an environment name to an ambience and a
 * dome image. Each call reaches it through Ambiences(), which fills it with the built-in rows on
 * first use, so an edit stays visible to later lookups until a reset assigns fresh rows. The table
 * has no lock, so calls must not overlap.
 */
#include "Rba/ZELRbaLiveUIServices.h"

#include <map>
#include <string>

namespace {

struct Ambience {
  std::string Name;
  std::string DomeImage;
};

using AmbienceTable = std::map<std::string, Ambience, std::less<>>;

AmbienceTable BuiltInAmbiences() {
  return {
      {"Studio", {"StudioAmbience", "Studio.hdr"}},
      {"Outdoor", {"OutdoorAmbience", "Outdoor.hdr"}},
      {"Interior", {"InteriorAmbience", ""}},
      {"Custom", {"CustomAmbience", "Custom.hdr"}},
  };
}

AmbienceTable& Ambiences() {
  static AmbienceTable table = BuiltInAmbiences();
  return table;
}

ZELString ToZELString(const std::string& text) { return {text.c_str(), text.size()}; }

} // namespace

HRESULT ZELRbaLiveUIServices::RetrieveAssociatedAmbience(ZELString environment, ZELString& ambience,
                                                         ZELString& domeImage) {
  const AmbienceTable& table = Ambiences();
  // The transparent std::less<> compares the view with the keys directly, without building a
  // std::string. Case counts: "studio" does not find "Studio".
  const auto found = table.find(environment.View());
  if (found == table.end()) {
    return E_INVALIDARG;
  }
  ambience = ToZELString(found->second.Name);
  domeImage = ToZELString(found->second.DomeImage);
  return S_OK;
}

HRESULT ZELRbaLiveUIServices::SetAssociatedAmbience(const ZELString& environment,
                                                    const ZELString& ambience,
                                                    const ZELString& domeImage) {
  if (environment.IsEmpty()) {
    return E_INVALIDARG;
  }
  // A known environment has both strings replaced together; an empty ambience or dome image is
  // stored as given.
  Ambiences().insert_or_assign(
      std::string(environment.View()),
      Ambience{std::string(ambience.View()), std::string(domeImage.View())});
  return S_OK;
}

HRESULT ZELRbaLiveUIServices::RemoveAssociatedAmbience(const ZELString& environment) {
  AmbienceTable& table = Ambiences();
  const auto found = table.find(environment.View());
  if (found == table.end()) {
    return E_INVALIDARG;
  }
  table.erase(found);
  return S_OK;
}

void ZELRbaLiveUIServices::ResetAssociatedAmbiences() { Ambiences() = BuiltInAmbiences(); }
