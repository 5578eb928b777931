#pragma once
// Forward declarations of the Rba framework.

class ZELRbaCacheAdministrator;
class ZELRbaImageStore;
class ZELRbaLiveUIServices;
class ZELRbaPLMServices;
class ZELRbaSettingManager;
