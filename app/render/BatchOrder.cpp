#include "app/render/BatchOrder.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What a worker made of one picture.
struct TSlot {
  std::unique_ptr<TMadePicture> picture;
  std::exception_ptr failure;
  bool done = false;
};

// The pictures made on the calling thread, one after the other.
void MakeInTurn(std::size_t count, const TNewPictureMaker& newMaker, const TPutPicture& put,
                std::size_t& written) {
  const std::atomic<bool> never{false};
  const TPictureMaker make = newMaker(never);
  for (; written < count; ++written) {
    const std::unique_ptr<TMadePicture> picture = make(written);
    put(written, *picture);
  }
}

// The workers and what they share. Stop cancels what they make, waits for
// them and drops what they made; the destructor stops them too.
class TWorkers {
 public:
  TWorkers(std::size_t count, std::size_t window, std::size_t first)
      : count_(count), slots_(window), next_(first), put_(first) {}
  ~TWorkers() { Stop(); }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Up to workers threads; returns how many the system gave.
  std::size_t Start(int workers, const TNewPictureMaker& newMaker) {
    try {
      for (int i = 0; i < workers; ++i) threads_.emplace_back([this, &newMaker] { Run(newMaker); });
    } catch (const std::system_error&) {
    }
    return threads_.size();
  }

  // Picture index once it is made (or failed); index is the next to put.
  TSlot Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    TSlot& slot = slots_[index % slots_.size()];
    changed_.wait(lock, [&] { return slot.done; });
    return std::exchange(slot, TSlot{});
  }

  // Picture index is in place: one more may be made.
  void Put(std::size_t index) {
    {
      const std::lock_guard lock(mutex_);
      put_ = index + 1;
    }
    changed_.notify_all();
  }

  void Stop() {
    cancelled_ = true;
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    slots_.clear();
  }

 private:
  void Run(const TNewPictureMaker& newMaker) {
    TPictureMaker make;
    std::exception_ptr unmade;  // the maker could not be made: each picture fails so
    try {
      make = newMaker(cancelled_);
    } catch (...) {
      unmade = std::current_exception();
    }
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return stop_ || next_ >= count_ || next_ < put_ + slots_.size(); });
        if (stop_ || next_ >= count_) return;
        index = next_++;
      }
      TSlot slot;
      slot.failure = unmade;
      if (!unmade) {
        try {
          slot.picture = make(index);
        } catch (...) {
          slot.failure = std::current_exception();
        }
      }
      slot.done = true;
      {
        const std::lock_guard lock(mutex_);
        if (!stop_) slots_[index % slots_.size()] = std::move(slot);
      }
      changed_.notify_all();
      // A picture dropped by a stop goes here, on its own thread.
    }
  }

  const std::size_t count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TSlot> slots_;  // picture i in slot i % window until it is put
  std::size_t next_;          // the next picture to make
  std::size_t put_;           // the pictures before this one are in place
  bool stop_ = false;
  std::atomic<bool> cancelled_{false};
  std::vector<std::thread> threads_;
};

}  // namespace

void MakeInOrder(std::size_t count, int workers, const TNewPictureMaker& newMaker,
                 const TPutPicture& put, const TMakeAgain& makeAgain, std::size_t& written) {
  const std::size_t window = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)),
                                                   count - std::min(count, written));
  if (window < 2) return MakeInTurn(count, newMaker, put, written);
  TWorkers pool(count, window, written);
  if (pool.Start(static_cast<int>(window), newMaker) == 0)
    return MakeInTurn(count, newMaker, put, written);
  for (; written < count; ++written) {
    TSlot slot = pool.Take(written);
    if (slot.failure) {
      if (!makeAgain(slot.failure)) std::rethrow_exception(slot.failure);
      pool.Stop();
      return MakeInTurn(count, newMaker, put, written);
    }
    put(written, *slot.picture);
    slot.picture.reset();
    pool.Put(written);
  }
}
