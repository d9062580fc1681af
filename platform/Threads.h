#pragma once

// The threads worth running at once for this process: the processors its
// CPU affinity allows (sched_getaffinity), else those the system has
// (std::thread::hardware_concurrency), no more than a CPU quota of its
// control group allows (cgroup v2's cpu.max, rounded up), and at least 1.
int AvailableThreads();
