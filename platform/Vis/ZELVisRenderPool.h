#pragma once
// The threads that share the passes of a render are the process's pool
// (ZELThreadPool), under the name the renderer has always used for them.

#include "System/ZELThreadPool.h"

using ZELVisRenderPool = ZELThreadPool;
