#include "Rba/ZELRbaSettingManager.h"

#include "Rba/ZELRbaImageStore.h"
#include "System/ZELRefPtr.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

class ZELRbaSettingManagerTest : public ::testing::Test {
protected:
  void TearDown() override {
    ZELRbaSettingManager::InstallDefault();
    ZELRbaSettingManager::GetDefaultManager()->ResetAllSettings();
  }
  ZELLiveObjectGuard Guard;
  ZELRbaScopedEnvironment Folder{"ZEL_THUMBNAIL_CACHE_DIR", std::string("/tmp/ZELRbaTestNever")};
};

// A manager of the host's own: every setting reads as "host".
class HostSettingManager : public ZELRbaSettingManager {
public:
  HRESULT GetSettingValue(const ZELString& /*name*/, ZELString& value) override {
    value = "host";
    return S_OK;
  }
};

ZELString Get(const char* name, const char* start = "untouched") {
  ZELString value(start);
  (void)ZELRbaSettingManager::GetManager()->GetSettingValue(name, value);
  return value;
}

} // namespace

TEST_F(ZELRbaSettingManagerTest, BuiltInSettingsHaveDefaults) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, ZELRbaSettingManager::GetDefaultManager());
  ZELString value;
  EXPECT_EQ(manager->GetSettingValue("DomeImage", value), S_OK);
  EXPECT_TRUE(value == "ZELDefaultDome.hdr");
  EXPECT_EQ(manager->GetSettingValue("ThumbnailCacheFolder", value), S_OK);
  EXPECT_TRUE(value == "/tmp/ZELRbaTestNever"); // from the environment, read at the query
  {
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
  EXPECT_LT(manager->ResetSettingValue("HostSetting"), 0);
}

TEST_F(ZELRbaSettingManagerTest, UnknownSettingFailsAndLeavesTheValueAlone) {
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  ASSERT_NE(manager, nullptr);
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

TEST_F(ZELRbaSettingManagerTest, ManagerCanBeRemovedAndTheDefaultReinstalled) {
  ZELRbaSettingManager::GetManager()->SetSettingValue("DomeImage", "Kept.hdr");
  ZELRbaSettingManager::SetManager(nullptr);
  EXPECT_EQ(ZELRbaSettingManager::GetManager(), nullptr);
  ZELRbaSettingManager::InstallDefault();
  ASSERT_EQ(ZELRbaSettingManager::GetManager(), ZELRbaSettingManager::GetDefaultManager());
  EXPECT_TRUE(Get("DomeImage") == "Kept.hdr"); // the default manager kept its values
  ZELRbaSettingManager::InstallDefault();      // twice is harmless
  EXPECT_EQ(ZELRbaSettingManager::GetManager(), ZELRbaSettingManager::GetDefaultManager());
}

TEST_F(ZELRbaSettingManagerTest, InstalledManagerIsHeldAndAnsweredThroughTheBase) {
  auto host = ZELRefPtr<HostSettingManager>::Adopt(new HostSettingManager());
  ASSERT_TRUE(host);
  ZELRbaSettingManager::SetManager(host.Get());
  EXPECT_EQ(host->GetRefCount(), 2U);
  EXPECT_EQ(ZELRbaSettingManager::GetManager(), host.Get());
  EXPECT_TRUE(Get("DomeImage") == "host");
  ZELRbaSettingManager::SetManager(host.Get()); // the same one again: still one reference
  EXPECT_EQ(host->GetRefCount(), 2U);
  ZELRbaSettingManager::InstallDefault();
  EXPECT_EQ(host->GetRefCount(), 1U);
  EXPECT_TRUE(Get("DomeImage") == "ZELDefaultDome.hdr");
}
