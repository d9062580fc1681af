#include "app/render/BatchOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A fake batch: pictures that take a little while each, count how many are
// alive at once, and fail where told.
struct FakeBatch {
  struct Picture : TMadePicture {
    Picture(FakeBatch& batch, std::size_t index) : batch(batch), index(index) {
      const int now = ++batch.alive;
      int most = batch.mostAlive.load();
      while (now > most && !batch.mostAlive.compare_exchange_weak(most, now)) {
      }
    }
    ~Picture() override { --batch.alive; }
    FakeBatch& batch;
    std::size_t index;
  };

  // Picture i fails on its first failures[i] makings.
  std::vector<int> failures;
  // The picture whose making waits until it is cancelled (or ten seconds),
  // and the one that fails on a worker only once that one waits.
  std::size_t waits = SIZE_MAX, failsWhileWaiting = SIZE_MAX;
  std::atomic<bool> waiting{false}, sawCancel{false};
  const std::thread::id caller = std::this_thread::get_id();

  std::atomic<int> alive{0}, mostAlive{0};
  std::mutex mutex;
  std::vector<std::size_t> put;
  std::vector<std::size_t> madeByCaller;
  std::vector<int> aliveAtCallerMakings;  // pictures alive as the calling thread makes one
  std::vector<int> makings;
  std::set<std::thread::id> threads;
  bool makerOnItsThread = true;

  TNewPictureMaker NewMaker() {
    return [this](const std::atomic<bool>& cancelled) -> TPictureMaker {
      const std::thread::id home = std::this_thread::get_id();
      {
        const std::lock_guard lock(mutex);
        threads.insert(home);
      }
      return [this, home, &cancelled](std::size_t i) -> std::unique_ptr<TMadePicture> {
        auto picture = std::make_unique<Picture>(*this, i);
        bool fail = false;
        {
          const std::lock_guard lock(mutex);
          if (std::this_thread::get_id() != home) makerOnItsThread = false;
          if (home == caller) {
            madeByCaller.push_back(i);
            aliveAtCallerMakings.push_back(alive);
          }
          if (makings.size() <= i) makings.resize(i + 1);
          fail = makings[i]++ < (i < failures.size() ? failures[i] : 0);
        }
        // Later pictures are quicker, so that they are done out of order.
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 7)));
        const auto until = [](const std::atomic<bool>& flag) {
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!flag && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          return flag.load();
        };
        if (i == waits) {
          waiting = true;
          if (until(cancelled)) {
            sawCancel = true;
            throw std::runtime_error("cancelled");
          }
        }
        if (i == failsWhileWaiting && home != caller) {
          until(waiting);
          fail = true;
        }
        if (fail) throw std::runtime_error("picture " + std::to_string(i));
        return picture;
      };
    };
  }
  TPutPicture Put() {
    return [this](std::size_t i, TMadePicture& picture) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_EQ(static_cast<Picture&>(picture).index, i);
      put.push_back(i);
      // Some take a while, so that the workers are all busy meanwhile.
      if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
  }
};

const TMakeAgain kAlways = [](const std::exception_ptr&) { return true; };

std::vector<std::size_t> Upto(std::size_t n) {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// Every picture put in place once, in order, on the calling thread; no more
// alive at once than workers; each maker used on the thread it was made on.
TEST(BatchOrder, PicturesArePutInPlaceInOrderWithAtMostWorkersAlive) {
  for (const int workers : {1, 2, 3, 8}) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{40}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(count) + " pictures");
      FakeBatch batch;
      std::size_t written = 0;
      MakeInOrder(count, workers, batch.NewMaker(), batch.Put(), kAlways, written);
      EXPECT_EQ(written, count);
      EXPECT_EQ(batch.put, Upto(count));
      EXPECT_EQ(batch.alive, 0);
      EXPECT_LE(batch.mostAlive, workers);
      EXPECT_TRUE(batch.makerOnItsThread);
      const std::size_t threads = std::min<std::size_t>(workers, count);
      // One worker, or one picture: the calling thread alone.
      EXPECT_EQ(batch.threads.size(), threads);
      EXPECT_EQ(batch.threads.count(batch.caller), threads == 1 ? 1u : 0u);
    }
  }
}

// A batch begun part way (written given) makes the rest only.
TEST(BatchOrder, ABatchGoesOnFromWritten) {
  FakeBatch batch;
  std::size_t written = 5;
  MakeInOrder(12, 4, batch.NewMaker(), batch.Put(), kAlways, written);
  EXPECT_EQ(written, 12u);
  EXPECT_EQ(batch.put, (std::vector<std::size_t>{5, 6, 7, 8, 9, 10, 11}));
}

// A picture that fails among others is made again by itself once those
// before it are in place and those after it are dropped; the rest follow
// one at a time on the calling thread.
TEST(BatchOrder, AFailedPictureIsMadeAgainAloneAndTheRestFollowInTurn) {
  FakeBatch batch;
  batch.failures.assign(8, 0);
  batch.failures[7] = 1;
  std::size_t written = 0;
  MakeInOrder(30, 4, batch.NewMaker(), batch.Put(), kAlways, written);
  EXPECT_EQ(written, 30u);
  EXPECT_EQ(batch.put, Upto(30));
  EXPECT_EQ(batch.makings[7], 2);
  std::vector<std::size_t> after;
  for (std::size_t i = 7; i < 30; ++i) after.push_back(i);
  EXPECT_EQ(batch.madeByCaller, after);
  EXPECT_EQ(batch.aliveAtCallerMakings, std::vector<int>(after.size(), 1));
  EXPECT_EQ(batch.alive, 0);
}

// One that fails again, or whose failure is not to be made again, stops the
// batch there: its failure comes through, the pictures before it are in
// place, the others (one waiting to be cancelled) are dropped.
TEST(BatchOrder, AFailureThatStandsStopsTheBatchAtThatPicture) {
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "made again" : "not made again");
    FakeBatch batch;
    batch.failures.assign(8, 0);
    batch.failures[6] = 2;  // the first time on a worker once picture 8 waits
    batch.failsWhileWaiting = 6;
    batch.waits = 8;
    std::size_t written = 0;
    try {
      MakeInOrder(
          30, 4, batch.NewMaker(), batch.Put(),
          [again](const std::exception_ptr&) { return again; }, written);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "picture 6");
    }
    EXPECT_TRUE(batch.sawCancel);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(batch.put, Upto(6));
    EXPECT_EQ(batch.makings[6], again ? 2 : 1);
    EXPECT_EQ(batch.alive, 0);
  }
}

// A failure to put a picture in place stops the batch at it.
TEST(BatchOrder, AFailedPutStopsTheBatchAtThatPicture) {
  FakeBatch batch;
  const TPutPicture put = [&](std::size_t i, TMadePicture&) {
    if (i == 4) throw std::runtime_error("no room");
    batch.put.push_back(i);
  };
  std::size_t written = 0;
  EXPECT_THROW(MakeInOrder(20, 3, batch.NewMaker(), put, kAlways, written), std::runtime_error);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(batch.put, Upto(4));
  EXPECT_EQ(batch.alive, 0);
}

}  // namespace
