#include "app/render/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_signal = 0;
struct sigaction g_previous[3];

void Note(int signal) {
  if (g_signal == 0) g_signal = signal;
}

}  // namespace

TStopSignals::TStopSignals() {
  g_signal = 0;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a blocking write or lock returns at once.
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
}

TStopSignals::~TStopSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

EStopRequested::EStopRequested(int signal)
    : Exception(std::string("stopped by ") + ::strsignal(signal)), signal_(signal) {}

int StopSignal() { return g_signal; }

void CheckStop() {
  if (const int signal = g_signal; signal != 0) throw EStopRequested(signal);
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
