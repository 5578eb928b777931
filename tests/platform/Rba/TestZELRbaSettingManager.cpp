/*
 * Checks that process-wide settings read the same through text names and typed keys, and that
 * changing them reaches the image store. The tests drive one shared manager, so a value set in one
 * test would still be there in the next; the fixture therefore pins the cache folder variable
 * beforehand and resets the process state afterwards. Folder and byte limit changes are followed
 * from the manager into the process store, whose getters show the result. The last test registers
 * an observer of its own and compares the names it hears with the calls made.
 */
#include "Rba/ZELRbaSettingManager.h"

#include "Frm/ZELFrmProcessState.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingObserver.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ZELRbaSettingManagerTest : public ::testing::Test {
protected:
  // The environment names a folder that nothing is ever written to.
  void SetUp() override { Folder.emplace("ZEL_THUMBNAIL_CACHE_DIR", "/tmp/ZELRbaTestNever"); }
  // The environment first, so that the reset leaves the process store as the
  // next test expects it.
  void TearDown() override {
    Folder.reset();
    ZELFrmProcessState::Reset();
  }
  // Declared before Folder, so it is constructed first and destroyed last, after TearDown has run.
  ZELLiveObjectGuard Guard;
  // Optional so that the variable's scope can open in SetUp and close in TearDown ahead of the
  // process reset; a plain member would restore the variable only when the fixture is destroyed.
  std::optional<ZELRbaScopedEnvironment> Folder;
};

// Drops the result code and relies on a failed lookup leaving `value` as it was: "untouched"
// coming back means the name is unknown, while "" is a real, empty value.
ZELString Get(const char* name, const char* start = "untouched") {
  ZELString value(start);
  (void)ZELRbaSettingManager::GetManager()->GetSettingValue(name, value);
  return value;
}

} // namespace

TEST_F(ZELRbaSettingManagerTest, BuiltInSettingsHaveDefaults) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(ZELRbaSettingManager::GetManager(), manager); // the one manager, every time
  ZELString value;
  EXPECT_EQ(manager->GetSettingValue("DomeImage", value), S_OK);
  EXPECT_TRUE(value == "ZELDefaultDome.hdr");
  EXPECT_EQ(manager->GetSettingValue("ThumbnailCacheFolder", value), S_OK);
  EXPECT_TRUE(value == "/tmp/ZELRbaTestNever"); // from the environment, read at the query
  {
    ZELRbaScopedEnvironment off("ZEL_THUMBNAIL_CACHE_DIR", std::string());
    // The variable is set but empty here, and the setting reads as "" rather than "untouched", so
    // it still counts as known. Closing the scope puts the fixture's folder back.
    EXPECT_TRUE(Get("ThumbnailCacheFolder") == "");
  }
}

TEST_F(ZELRbaSettingManagerTest, SetValuesAreReadBackUntilReset) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  struct Row {
    const char* Name;
    const char* Value;
    const char* AfterReset; // null: unknown again
  };
  // An empty value is stored like any other and is not a reset. HostSetting is not built in:
  // setting it creates it, and resetting it removes it.
  const Row rows[] = {
      {"DomeImage", "Sunset.hdr", "ZELDefaultDome.hdr"},
      {"DomeImage", "", "ZELDefaultDome.hdr"},
      {"ThumbnailCacheFolder", "/srv/cache", "/tmp/ZELRbaTestNever"},
      {"HostSetting", "42", nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(manager->SetSettingValue(row.Name, row.Value), S_OK) << row.Name;
    EXPECT_TRUE(Get(row.Name) == row.Value) << row.Name;
    EXPECT_EQ(manager->ResetSettingValue(row.Name), S_OK) << row.Name;
    EXPECT_TRUE(Get(row.Name) == (row.AfterReset != nullptr ? row.AfterReset : "untouched"))
        << row.Name;
  }
  // The loop's last row already removed HostSetting, so a second reset has nothing to act on. Only
  // the sign is checked, a negative HRESULT being a failure.
  EXPECT_LT(manager->ResetSettingValue("HostSetting"), 0);
}

TEST_F(ZELRbaSettingManagerTest, UnknownSettingFailsAndLeavesTheValueAlone) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  // Names match exactly: neither a different case nor a trailing space finds DomeImage.
  for (const char* name : {"", "domeimage", "DomeImage ", "NoSuchSetting"}) {
    ZELString value("untouched");
    EXPECT_EQ(manager->GetSettingValue(name, value), E_INVALIDARG) << name;
    EXPECT_TRUE(value == "untouched") << name;
  }
  EXPECT_EQ(manager->SetSettingValue("", "x"), E_INVALIDARG);
}

TEST_F(ZELRbaSettingManagerTest, ResetAllPutsEverySettingBack) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  manager->SetSettingValue("DomeImage", "A.hdr");
  manager->SetSettingValue("Extra", "B");
  manager->ResetAllSettings();
  EXPECT_TRUE(Get("DomeImage") == "ZELDefaultDome.hdr");
  EXPECT_TRUE(Get("Extra") == "untouched");
}

TEST_F(ZELRbaSettingManagerTest, ProcessStoreFollowsTheFolderSettingAsItChanges) {
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  struct Row {
    const char* What;
    void (*Change)(ZELRbaSettingManager& manager);
    const char* Folder;
  };
  // The rows build on each other with no reset between them, so their order matters: the plain
  // reset starts from the empty folder the row before it left.
  const Row rows[] = {
      {"set", [](ZELRbaSettingManager& m) { m.SetSettingValue("ThumbnailCacheFolder", "/srv/a"); },
       "/srv/a"},
      {"set again",
       [](ZELRbaSettingManager& m) { m.SetSettingValue("ThumbnailCacheFolder", "/b"); }, "/b"},
      {"set empty: memory only",
       [](ZELRbaSettingManager& m) { m.SetSettingValue("ThumbnailCacheFolder", ""); }, ""},
      {"reset: the default, from the environment",
       [](ZELRbaSettingManager& m) { m.ResetSettingValue("ThumbnailCacheFolder"); },
       "/tmp/ZELRbaTestNever"},
      {"set, then every setting reset",
       [](ZELRbaSettingManager& m) {
         m.SetSettingValue("ThumbnailCacheFolder", "/srv/c");
         m.ResetAllSettings();
       },
       "/tmp/ZELRbaTestNever"},
  };
  for (const Row& row : rows) {
    row.Change(*manager);
    EXPECT_EQ(store.GetCacheFolder(), row.Folder) << row.What;
  }
  // Other settings leave the folder alone, even when the store was pointed
  // elsewhere since.
  store.SetCacheFolder("/elsewhere");
  // Both a set and a reset are tried, since each notifies observers. A store that took its folder
  // again on any change, without looking at the name, would lose "/elsewhere" here.
  manager->SetSettingValue("DomeImage", "Sky.hdr");
  manager->ResetSettingValue("DomeImage");
  EXPECT_EQ(store.GetCacheFolder(), "/elsewhere");
}

TEST_F(ZELRbaSettingManagerTest, ProcessStoreTakesItsFolderBoundFromTheBytesSetting) {
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  // 1073741824 is 1024 * 1024 * 1024; the text form, the typed form and the store must agree on it
  // before anything is set.
  EXPECT_TRUE(Get("ThumbnailCacheBytes") == "1073741824");
  EXPECT_EQ(manager->Get(ZELRbaSettingManager::ThumbnailCacheBytes),
            ZELRbaImageStore::DefaultCacheBytes);
  EXPECT_EQ(store.GetCacheBytes(), ZELRbaImageStore::DefaultCacheBytes);
  manager->Set(ZELRbaSettingManager::ThumbnailCacheBytes, 52428800); // as --cache-limit 50M
  EXPECT_EQ(store.GetCacheBytes(), 52428800U);
  EXPECT_TRUE(Get("ThumbnailCacheBytes") == "52428800");
  // Text reaches the count once, in the manager; text that is no count is
  // refused and changes nothing.
  const struct {
    const char* Value;
    std::uint64_t Bytes; // 0 with Set false: refused, the bound stays
    // Tells the accepted "0", which sets the bound to 0, from refused rows, where Bytes is not
    // looked at.
    bool Set;
  } rows[] = {
      {"0", 0, true}, // no bound
      {"18446744073709551615", ~std::uint64_t{0}, true},
      {"7", 7, true},
      {"18446744073709551616", 0, false}, // beyond 64 bits
      {"12K", 0, false},
      {"-1", 0, false},
      {"+5", 0, false},
      {"", 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Value);
    // Taken afresh for each row, so a refusal is compared with the last accepted bound: "12K" is
    // refused whole, not read as 12, and the bound stays at the 7 set earlier.
    const std::uint64_t before = store.GetCacheBytes();
    EXPECT_EQ(manager->SetSettingValue("ThumbnailCacheBytes", row.Value),
              row.Set ? S_OK : E_INVALIDARG);
    EXPECT_EQ(store.GetCacheBytes(), row.Set ? row.Bytes : before);
    EXPECT_EQ(manager->Get(ZELRbaSettingManager::ThumbnailCacheBytes), store.GetCacheBytes());
  }
  manager->ResetSettingValue("ThumbnailCacheBytes");
  EXPECT_EQ(store.GetCacheBytes(), ZELRbaImageStore::DefaultCacheBytes);
}

TEST_F(ZELRbaSettingManagerTest, TypedAndTextInterfacesReachTheSameSettings) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  EXPECT_EQ(manager->Get(ZELRbaSettingManager::DomeImage), "ZELDefaultDome.hdr");
  EXPECT_EQ(manager->Get(ZELRbaSettingManager::ThumbnailCacheFolder), "/tmp/ZELRbaTestNever");
  manager->Set(ZELRbaSettingManager::DomeImage, "Sky.hdr");
  EXPECT_TRUE(Get("DomeImage") == "Sky.hdr");
  ASSERT_EQ(manager->SetSettingValue("ThumbnailCacheFolder", "/srv/a"), S_OK);
  EXPECT_EQ(manager->Get(ZELRbaSettingManager::ThumbnailCacheFolder), "/srv/a");
  // A host's setting of its own, set as text under its name, reads as its
  // default through the typed interface rather than as the wrong type.
  const ZELRbaSetting<std::uint64_t> hostCount{"HostCount", [] { return std::uint64_t{7}; }};
  ASSERT_EQ(manager->SetSettingValue("HostCount", "not a count"), S_OK);
  // The stored text is not a count, so the key's own default function supplies 7. The typed Set
  // below then replaces that text, and both interfaces read 9.
  EXPECT_EQ(manager->Get(hostCount), 7U);
  manager->Set(hostCount, 9);
  EXPECT_EQ(manager->Get(hostCount), 9U);
  EXPECT_TRUE(Get("HostCount") == "9");
  ZELFrmProcessState::Reset();
  // DomeImage was "Sky.hdr" until the process reset. The pointer fetched before the reset is used
  // again here, so the manager must stay valid across it.
  EXPECT_EQ(manager->Get(ZELRbaSettingManager::DomeImage), "ZELDefaultDome.hdr");
}

// The manager tells its observers of every change and nothing after they go.
TEST_F(ZELRbaSettingManagerTest, ObserversHearEverySetAndReset) {
  struct Recorder : ZELRbaSettingObserver {
    // Copies the name into a string, because a string_view does not keep its characters alive
    // after the call.
    void SettingChanged(std::string_view name) override { Heard.emplace_back(name); }
    std::vector<std::string> Heard;
  } recorder;
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  manager->AddObserver(&recorder);
  manager->AddObserver(&recorder); // once only
  manager->SetSettingValue("DomeImage", "Sky.hdr");
  manager->ResetSettingValue("DomeImage");
  manager->ResetAllSettings();
  EXPECT_EQ(manager->SetSettingValue("", "x"), E_INVALIDARG);
  // The manager was given the address of a local, so it has to be removed before `recorder` goes
  // out of scope.
  manager->RemoveObserver(&recorder);
  manager->SetSettingValue("DomeImage", "Other.hdr");
  // One name each for the set and the reset, then a single empty name for resetting everything.
  // The refused set and the one after removal add nothing, and a double registration would show as
  // repeated names.
  EXPECT_EQ(recorder.Heard, (std::vector<std::string>{"DomeImage", "DomeImage", ""}));
}
