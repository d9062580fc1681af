// How many threads the process may use: the processors of its CPU affinity,
// bounded by its control group's CPU quota, rounded up.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/Threads.h"
#include "tests/support/TempFolder.h"

namespace {

// The processors this thread may run on.
std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  return allowed;
}

// AvailableThreads(cpuMax) on a thread of its own whose affinity is the
// first `processors` of those allowed.
int OnProcessors(std::size_t processors, const std::string& cpuMax) {
  const std::vector<int> allowed = AllowedProcessors();
  int threads = 0;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t i = 0; i < processors && i < allowed.size(); ++i) CPU_SET(allowed[i], &set);
    if (::sched_setaffinity(0, sizeof set, &set) == 0) threads = AvailableThreads(cpuMax);
  }).join();
  return threads;
}

}  // namespace

// A quota is what a period's share pays for, rounded up: half a processor
// still runs one thread, one and a half run two. No quota, or none that can
// be read, leaves the processors.
TEST(Threads, TheControlGroupsQuotaIsRoundedUp) {
  const TempFolder folder("soramika-threads");
  const int processors = static_cast<int>(AllowedProcessors().size());
  const struct {
    const char* cpuMax;  // nullptr: no such file
    int quota;           // threads the quota pays for, 0 for none
  } cases[] = {
      {"max 100000\n", 0},
      {"50000 100000\n", 1},
      {"100000 100000\n", 1},
      {"100001 100000\n", 2},
      {"150000 100000\n", 2},
      {"200000 100000\n", 2},
      {"250000 100000\n", 3},
      {"1 1000000\n", 1},
      {"800000 100000\n", 8},
      {"0 100000\n", 0},
      {"100000 0\n", 0},
      {"garbage\n", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpuMax ? c.cpuMax : "no file");
    const std::string path = folder.Path("cpu.max");
    std::filesystem::remove(path);
    if (c.cpuMax) TempFolder::Write(path, c.cpuMax);
    const int expected = c.quota > 0 ? std::min(processors, c.quota) : processors;
    EXPECT_EQ(AvailableThreads(path), expected);
  }
}

// The affinity bounds the threads, and the quota bounds them further; the
// processors' count alone is only the last resort.
TEST(Threads, TheAffinityBoundsTheThreads) {
  const std::size_t processors = AllowedProcessors().size();
  const TempFolder folder("soramika-threads");
  const std::string quota = folder.Path("cpu.max"), none = folder.Path("none");
  TempFolder::Write(quota, "150000 100000\n");
  for (std::size_t k = 1; k <= std::min<std::size_t>(processors, 3); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(OnProcessors(k, none), static_cast<int>(k));
    EXPECT_EQ(OnProcessors(k, quota), static_cast<int>(std::min<std::size_t>(k, 2)));
  }
  EXPECT_EQ(AvailableThreads(none), static_cast<int>(processors));
}
