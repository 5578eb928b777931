#pragma once
// Forward declarations of the Command framework.

class ZELNotification;
class ZELEventSubscriber;
class ZELCommand;
