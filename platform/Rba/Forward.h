#pragma once
// Forward declarations of the Rba framework.

class ZELRbaCacheAdministrator;
class ZELRbaCacheFolder;
class ZELRbaCacheSettings;
class ZELRbaImageMemory;
class ZELRbaImageStore;
class ZELRbaImageWriter;
class ZELRbaLiveUIServices;
class ZELRbaPLMServices;
class ZELRbaSettingManager;
class ZELRbaSettingObserver;
