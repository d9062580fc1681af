#include "app/render/StopSignals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

// While the handlers are in place the first stop signal is the one noted:
// later ones leave it, so that SIGINT and then SIGTERM end as interrupted.
TEST(StopSignalsTest, TheFirstStopSignalIsTheOneNoted) {
  const TStopSignals stop;
  EXPECT_EQ(StopSignal(), 0);
  EXPECT_NO_THROW(CheckStop());
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(StopSignal(), SIGINT);
  try {
    CheckStop();
    ADD_FAILURE() << "no stop";
  } catch (const EStopRequested& e) {
    EXPECT_EQ(e.Signal(), SIGINT);
    EXPECT_EQ(e.Message(), "stopped by Interrupt");
  }
}

// A call that blocks on the thread a stop signal reaches returns at once
// (EINTR) instead of being restarted: a write to a stalled standard error, a
// save's wait. The signal is sent again every 50 ms, in case the first came
// before the read; a byte written after 3 s ends a read that was restarted.
TEST(StopSignalsTest, ABlockingCallOnTheSignalledThreadReturns) {
  const TStopSignals stop;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pthread_t reader = ::pthread_self();
  std::promise<void> returned;
  std::thread sender([&, done = returned.get_future()] {
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    while (done.wait_for(50ms) == std::future_status::timeout &&
           std::chrono::steady_clock::now() < giveUp)
      ::pthread_kill(reader, SIGTERM);
    if (done.wait_for(0s) == std::future_status::timeout) {
      [[maybe_unused]] const ssize_t wrote = ::write(ends[1], "x", 1);
    }
  });
  char byte = 0;
  const ssize_t n = ::read(ends[0], &byte, 1);
  const int error = errno;
  returned.set_value();
  sender.join();
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(StopSignal(), SIGTERM);
}
