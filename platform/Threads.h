#pragma once

#include <string>

// The threads worth running at once for this process: the processors its
// CPU affinity allows (sched_getaffinity), else those the system has
// (std::thread::hardware_concurrency), no more than a CPU quota of its
// control group allows (cgroup v2's cpu.max, rounded up), and at least 1.
int AvailableThreads();

// The same with the quota read from cpuMax, a file in cpu.max's form
// ("QUOTA PERIOD" in microseconds, or "max PERIOD"); a file that is missing
// or says something else sets no quota.
int AvailableThreads(const std::string& cpuMax);
