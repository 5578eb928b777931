#pragma once
// Forward declarations of the System framework.

struct GUID;
class IUnknown;
class IDispatch;
class ZELAllocator;
class ZELBaseUnknown;
class ZELMetaClass;
class ZELString;
class ZELUnicodeString;
template <class T> class ZELRefPtr;
