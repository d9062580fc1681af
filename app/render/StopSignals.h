#pragma once

#include "platform/Exceptions.h"

// SIGINT, SIGTERM and SIGHUP, while a TStopSignals lives, are noted instead
// of ending the program at once, so that the work under way can stop at its
// next check: the file being written is dropped and no temporary stays. A
// save that waits (a stalled reader, another process's lock) checks too,
// every few tens of milliseconds, on whichever thread it runs.
class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;
};

// A stop signal has come; the work under way ends with this exception.
class EStopRequested : public Exception {
 public:
  explicit EStopRequested(int signal);
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// The stop signal noted, or 0.
int StopSignal();
// Raises EStopRequested once a stop signal has come.
void CheckStop();
// Ends the process by the signal, as it would have ended without the
// handler (the shell then sees 128 + signal).
[[noreturn]] void EndBySignal(int signal);
