// The peak memory of this process while some work runs, as Linux counts
// it: the peak is reset on request (clear_refs), after what the process
// freed earlier was given back, so that the work's own peak shows.
#pragma once

#include <malloc.h>

#include <fstream>
#include <functional>
#include <string>

namespace cte::testing {

// A line of /proc/self/status, in KiB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

// How far above what it held before the process's memory rose while work
// ran, in KiB.
inline long PeakKiBDuring(const std::function<void()>& work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  work();
  return StatusKiB("VmHWM:") - before;
}

}  // namespace cte::testing
