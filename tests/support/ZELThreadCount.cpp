/*
 * Counts this process's threads by name: reads each task's comm under /proc and compares it
 * exactly, so part of a name doesn't match.
 */
#include "support/ZELThreadCount.h"

#include <filesystem>
#include <fstream>
#include <string>

std::size_t ZELCountThreadsNamed(const char* name) {
  std::size_t threads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    threads += taskName == name ? 1U : 0U;
  }
  return threads;
}
