/*
 * Exercises the one settings manager and the process image store that follows it. Values are set,
 * read back and reset by name; a change to the cache folder or cache size setting must reach the
 * store by the time the call returns, and registered observers are told the name of what changed.
 * Manager and store are shared by the whole process, so the fixture supplies a known folder
 * through the environment before each test and resets the process state afterwards.
 */
#include "Rba/ZELRbaSettingManager.h"

#include "Frm/ZELFrmProcessState.h"
#include "Rba/ZELRbaCacheSettings.h"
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
  ZELLiveObjectGuard Guard;
  // Optional so that TearDown can end it before the process state is reset; a plain member would
  // last until the fixture is destroyed, after that reset.
  std::optional<ZELRbaScopedEnvironment> Folder;
};

// Drops the result code: an unknown name shows only by `start` coming back unchanged, so tests
// compare with "untouched" to mean unknown.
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
    // An empty string sets the variable to empty and does not unset it, and the folder setting
    // must then read as empty. The old value returns at the end of the block.
    ZELRbaScopedEnvironment off("ZEL_THUMBNAIL_CACHE_DIR", std::string());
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
  // The rows share one manager, and each ends with a reset, so the second DomeImage row starts
  // from the default again. Its empty value must be stored as a value and not taken as a reset.
  // HostSetting has no built-in default: setting it creates it and resetting it removes it.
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
  // The loop has already removed HostSetting, so there is nothing left to reset and the call
  // fails.
  EXPECT_LT(manager->ResetSettingValue("HostSetting"), 0);
}

TEST_F(ZELRbaSettingManagerTest, UnknownSettingFailsAndLeavesTheValueAlone) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  for (const char* name : {"", "domeimage", "DomeImage ", "NoSuchSetting"}) {
    ZELString value("untouched");
    // Names match exactly, including case and trailing spaces, and a failed query must not clear
    // the output.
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
  // A name without a default does not become empty on a full reset; it is unknown again.
  EXPECT_TRUE(Get("Extra") == "untouched");
}

TEST_F(ZELRbaSettingManagerTest, ProcessStoreFollowsTheFolderSettingAsItChanges) {
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  struct Row {
    const char* What;
    // A plain function pointer is enough because the lambdas capture nothing; the manager comes in
    // as the argument.
    void (*Change)(ZELRbaSettingManager& manager);
    const char* Folder;
  };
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
  // The order of the rows matters: each starts from the folder the one before left. The single
  // reset, for example, has to replace the empty folder with the one from the environment.
  for (const Row& row : rows) {
    row.Change(*manager);
    EXPECT_EQ(store.GetCacheFolder(), row.Folder) << row.What;
  }
  // Other settings leave the folder alone, even when the store was pointed
  // elsewhere since.
  store.SetCacheFolder("/elsewhere");
  // The manager's own folder value is still /tmp/ZELRbaTestNever, so applying every setting on
  // each change would move the store back there.
  manager->SetSettingValue("DomeImage", "Sky.hdr");
  manager->ResetSettingValue("DomeImage");
  EXPECT_EQ(store.GetCacheFolder(), "/elsewhere");
}

TEST_F(ZELRbaSettingManagerTest, ProcessStoreTakesItsFolderBoundFromTheBytesSetting) {
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  EXPECT_TRUE(Get("ThumbnailCacheBytes") == "1073741824");
  EXPECT_EQ(store.GetCacheBytes(), ZELRbaImageStore::DefaultCacheBytes);
  // Only plain decimal digits that fit 64 bits count; other text gives the default bound. 52428800
  // is 50 * 1024 * 1024. The largest 64-bit value is accepted, while one more must not wrap round
  // to 0, which would lift the bound. Likewise "12K" is not read as 12, nor "-1" as a huge number.
  const struct {
    const char* Value;
    std::uint64_t Bytes;
  } rows[] = {
      {"52428800", 52428800},        // as the host's --cache-limit 50M sets it
      {"0", 0},                      // no bound
      {"18446744073709551615", ~std::uint64_t{0}},
      {"18446744073709551616", ZELRbaImageStore::DefaultCacheBytes}, // beyond 64 bits
      {"12K", ZELRbaImageStore::DefaultCacheBytes},
      {"-1", ZELRbaImageStore::DefaultCacheBytes},
      {"+5", ZELRbaImageStore::DefaultCacheBytes},
      {"", ZELRbaImageStore::DefaultCacheBytes},
  };
  for (const auto& row : rows) {
    // Setting succeeds even for text that is no byte count; the fallback shows in the store's
    // bound, not in the result code.
    ASSERT_EQ(manager->SetSettingValue("ThumbnailCacheBytes", row.Value), S_OK);
    EXPECT_EQ(store.GetCacheBytes(), row.Bytes) << row.Value;
    EXPECT_EQ(ZELRbaCacheSettings::ParseByteCount(row.Value), row.Bytes) << row.Value;
  }
  manager->ResetSettingValue("ThumbnailCacheBytes");
  EXPECT_EQ(store.GetCacheBytes(), ZELRbaImageStore::DefaultCacheBytes);
}

// The manager tells its observers of every change and nothing after they go.
TEST_F(ZELRbaSettingManagerTest, ObserversHearEverySetAndReset) {
  struct Recorder : ZELRbaSettingObserver {
    // Builds a string of its own from the view, which need not stay valid after the call.
    void SettingChanged(std::string_view name) override { Heard.emplace_back(name); }
    std::vector<std::string> Heard;
  } recorder;
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  manager->AddObserver(&recorder);
  manager->AddObserver(&recorder); // once only
  manager->SetSettingValue("DomeImage", "Sky.hdr");
  manager->ResetSettingValue("DomeImage");
  // Every setting is back at its default by now, yet the full reset is still announced, once and
  // with an empty name. An empty name can't be set, so it can't be mistaken for a single setting.
  manager->ResetAllSettings();
  EXPECT_EQ(manager->SetSettingValue("", "x"), E_INVALIDARG);
  // One removal is enough although the observer was added twice. It has to come before recorder
  // goes out of scope, since the manager was given its address.
  manager->RemoveObserver(&recorder);
  manager->SetSettingValue("DomeImage", "Other.hdr");
  // One entry each for the set, the reset and the full reset. A double registration would give
  // six, and the refused set and the change after the removal add none.
  EXPECT_EQ(recorder.Heard, (std::vector<std::string>{"DomeImage", "DomeImage", ""}));
}
