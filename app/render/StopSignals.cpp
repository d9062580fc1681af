#include "app/render/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/FileWriter.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Set by the handler on whichever thread takes the signal, read by every
// thread that checks.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_previous[3];
TSaveStopCheck g_previousCheck = nullptr;

void Note(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
}

}  // namespace

TStopSignals::TStopSignals() {
  g_signal.store(0);
  struct sigaction action {};
  action.sa_handler = Note;
  // Each handler holds the others back: two signals that come together
  // would otherwise run the later one's handler first, inside the earlier's.
  sigemptyset(&action.sa_mask);
  for (const int s : kStopSignals) sigaddset(&action.sa_mask, s);
  // Without SA_RESTART a blocking write or lock returns at once.
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
  // A save that waits (a stalled reader, another process's lock) asks too.
  g_previousCheck = SetSaveStopCheck(CheckStop);
}

TStopSignals::~TStopSignals() {
  SetSaveStopCheck(g_previousCheck);
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

EStopRequested::EStopRequested(int signal)
    : Exception(std::string("stopped by ") + ::strsignal(signal)), signal_(signal) {}

int StopSignal() { return g_signal.load(); }

void CheckStop() {
  if (const int signal = g_signal.load(); signal != 0) throw EStopRequested(signal);
}

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}
