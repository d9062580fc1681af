/*
 * Counts usable processors. It starts from the hardware figure, replaces that with the affinity
 * mask's count when the mask can be read, caps the result by the cgroup quota and keeps it at
 * least 1.
 */
#include "platform/Threads.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The processors the CPU quota of the process's control group pays for, or
// 0 without a quota.
int QuotaThreads(const std::string& cpuMax) {
  std::ifstream file(cpuMax);
  std::string quota;
  double period = 0;
  if (!(file >> quota >> period) || quota == "max" || period <= 0) return 0;
  try {
    // stod throws on text that is not a number; for example, "150000 100000" gives share 1.5,
    // which is rounded up to 2 threads.
    const double share = std::stod(quota) / period;
    return share > 0 ? static_cast<int>(std::ceil(share)) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

int AvailableThreads() { return AvailableThreads("/sys/fs/cgroup/cpu.max"); }

int AvailableThreads(const std::string& cpuMax) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) threads = CPU_COUNT(&set);
  if (const int quota = QuotaThreads(cpuMax); quota > 0) threads = std::min(threads, quota);
  // hardware_concurrency may report 0 when the affinity call also fails, and this keeps the result
  // at 1.
  return std::max(threads, 1);
}
