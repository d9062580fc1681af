#include "platform/qt/WaitedWork.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/FileWriter.h"

namespace {

// Set once the work is to be abandoned; asked by the saves while they wait.
std::atomic<bool> g_abandon{false};

struct TAbandoned {};

void AbandonedCheck() {
  if (g_abandon.load()) throw TAbandoned{};
}

}  // namespace

void RunWaited(const std::function<void()>& work) {
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  g_abandon.store(false);
  const TSaveStopCheck previous = SetSaveStopCheck(AbandonedCheck);
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Ends when the work is done, or when the application exits.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  const bool abandoned = !done.load();
  if (abandoned) g_abandon.store(true);
  worker.join();
  SetSaveStopCheck(previous);
  if (!abandoned && failure) std::rethrow_exception(failure);
}
