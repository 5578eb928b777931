#pragma once
// The threads of this process that carry a given name, as each gave it
// itself or was given it (/proc/self/task/TID/comm): how a test tells that
// a pool's threads started or ended.

#include <cstddef>

[[nodiscard]] std::size_t ZELCountThreadsNamed(const char* name);
