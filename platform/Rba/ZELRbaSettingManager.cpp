/*
 * Answers setting queries from one map of explicitly set values, falling back to the built-in
 * descriptors, whose defaults are worked out at the query and not stored. The text calls find a
 * descriptor by its name, while the typed calls are handed one; both then use the same map, so a
 * value set one way is seen the other way. A change is made in the map first and announced through
 * Notify afterwards, so an observer that reads back gets the new state.
 */
#include "Rba/ZELRbaSettingManager.h"

#include "Rba/ZELRbaCacheFolder.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingObserver.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

ZEL_DEFINE_CLASS(ZELRbaSettingManager, ZELBaseUnknown, "ZELRenderingServices")

// Made at load, so that it is never counted as made by whoever asks first.
ZELRbaSettingManager ZELRbaSettingManager::ProcessManager;

// With constinit the name and function pointer are in place before any dynamic initialisation
// runs; the string itself is made only when Default is called.
constinit const ZELRbaSetting<std::string> ZELRbaSettingManager::DomeImage{
    "DomeImage", [] { return std::string("ZELDefaultDome.hdr"); }};
constinit const ZELRbaSetting<std::string> ZELRbaSettingManager::ThumbnailCacheFolder{
    "ThumbnailCacheFolder", &ZELRbaCacheFolder::GetDefaultPath};
constinit const ZELRbaSetting<std::uint64_t> ZELRbaSettingManager::ThumbnailCacheBytes{
    "ThumbnailCacheBytes", [] { return ZELRbaImageStore::DefaultCacheBytes; }};

namespace {

using TextSetting = ZELRbaSetting<std::string>;
using CountSetting = ZELRbaSetting<std::uint64_t>;
using BuiltIn = std::variant<const TextSetting*, const CountSetting*>;

// The built-in setting named `name`, or none.
std::optional<BuiltIn> FindBuiltIn(std::string_view name) {
  // The variant's alternative carries the setting's type to the text calls. A built-in count left
  // out of this list would be stored as text by SetSettingValue, and the typed Get would then pass
  // over it and return the default.
  const BuiltIn builtIns[] = {&ZELRbaSettingManager::DomeImage,
                              &ZELRbaSettingManager::ThumbnailCacheFolder,
                              &ZELRbaSettingManager::ThumbnailCacheBytes};
  for (const BuiltIn& builtIn : builtIns) {
    if (std::visit([&](const auto* setting) { return name == setting->Name; }, builtIn)) {
      return builtIn;
    }
  }
  return std::nullopt;
}

std::string TextOf(const std::variant<std::string, std::uint64_t>& value) {
  if (const auto* count = std::get_if<std::uint64_t>(&value)) {
    return std::to_string(*count);
  }
  return std::get<std::string>(value);
}

// The count that `text` writes in decimal digits, or none.
std::optional<std::uint64_t> ParseCount(std::string_view text) {
  std::uint64_t count = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  // The whole text must be used up: "12a" stops at the "a" and is refused, as are "-1", a leading
  // space and 18446744073709551616, which is one past the 64-bit range. Leading zeros are
  // accepted.
  if (text.empty() || error != std::errc() || stop != end || text.front() == '+') {
    return std::nullopt;
  }
  return count;
}

// The value set under the setting's name if it is of the setting's type (a
// host may have set text under a name of its own), else the default.
template <typename Value, typename Values>
Value ValueOrDefault(const Values& values, const ZELRbaSetting<Value>& setting) {
  const auto found = values.find(std::string_view(setting.Name));
  if (found != values.end()) {
    // get_if gives null when the stored alternative is not Value, so a mismatch falls through to
    // the default instead of throwing.
    if (const Value* value = std::get_if<Value>(&found->second)) {
      return *value;
    }
  }
  return setting.Default();
}

} // namespace

ZELRbaSettingManager::ZELRbaSettingManager() = default;

ZELRbaSettingManager::~ZELRbaSettingManager() = default;

ZELRbaSettingManager* ZELRbaSettingManager::GetManager() { return &ProcessManager; }

HRESULT ZELRbaSettingManager::GetSettingValue(const ZELString& name, ZELString& value) {
  std::string text;
  if (const auto found = Values.find(name.View()); found != Values.end()) {
    text = TextOf(found->second);
  } else if (const auto builtIn = FindBuiltIn(name.View())) {
    // The default goes through TextOf too, so an unset count reads as digits just like a set one.
    text = std::visit([](const auto* setting) { return TextOf(setting->Default()); }, *builtIn);
  } else {
    return E_INVALIDARG;
  }
  value = ZELString(text.c_str(), text.size());
  return S_OK;
}

HRESULT ZELRbaSettingManager::SetSettingValue(const ZELString& name, const ZELString& value) {
  if (name.IsEmpty()) {
    return E_INVALIDARG;
  }
  const auto builtIn = FindBuiltIn(name.View());
  // A count is stored as a number, not as the text given, so that the typed Get finds it; "0042"
  // therefore reads back as "42".
  if (builtIn && std::holds_alternative<const CountSetting*>(*builtIn)) {
    const std::optional<std::uint64_t> count = ParseCount(value.View());
    if (!count) {
      return E_INVALIDARG;
    }
    Store(name.View(), *count);
    return S_OK;
  }
  Store(name.View(), std::string(value.View()));
  return S_OK;
}

HRESULT ZELRbaSettingManager::ResetSettingValue(const ZELString& name) {
  const auto found = Values.find(name.View());
  // A built-in that was never set passes this check and is still announced; only a name neither
  // set nor built in is refused, without a notice.
  if (found == Values.end() && !FindBuiltIn(name.View())) {
    return E_INVALIDARG;
  }
  if (found != Values.end()) {
    Values.erase(found);
  }
  Notify(name.View()); // the default may name another folder by now
  return S_OK;
}

void ZELRbaSettingManager::ResetAllSettings() {
  // Clearing comes first, so observers already read defaults; each gets a single call, however
  // many values were set.
  Values.clear();
  Notify({});
}

std::string ZELRbaSettingManager::Get(const ZELRbaSetting<std::string>& setting) const {
  return ValueOrDefault(Values, setting);
}

std::uint64_t ZELRbaSettingManager::Get(const ZELRbaSetting<std::uint64_t>& setting) const {
  return ValueOrDefault(Values, setting);
}

void ZELRbaSettingManager::Set(const ZELRbaSetting<std::string>& setting, std::string value) {
  Store(setting.Name, std::move(value));
}

void ZELRbaSettingManager::Set(const ZELRbaSetting<std::uint64_t>& setting, std::uint64_t value) {
  Store(setting.Name, value);
}

void ZELRbaSettingManager::Store(std::string_view name, Value value) {
  // Notify follows even when the new value equals the old one. An observer that sets something
  // from SettingChanged comes back through here before the outer round has finished.
  Values.insert_or_assign(std::string(name), std::move(value));
  Notify(name);
}

void ZELRbaSettingManager::AddObserver(ZELRbaSettingObserver* observer) {
  // Null and repeated observers are ignored, so an observer is told once per change and one
  // RemoveObserver undoes any number of adds.
  if (observer != nullptr && std::find(Observers.begin(), Observers.end(), observer) == Observers.end()) {
    Observers.push_back(observer);
  }
}

void ZELRbaSettingManager::RemoveObserver(ZELRbaSettingObserver* observer) {
  std::erase(Observers, observer);
}

void ZELRbaSettingManager::Notify(std::string_view name) {
  // A copy: an observer may remove itself while it is told.
  const std::vector<ZELRbaSettingObserver*> observers = Observers;
  // Observers are called in the order they were added; one added during this round is first told
  // at the next change.
  for (ZELRbaSettingObserver* observer : observers) {
    observer->SettingChanged(name);
  }
}
