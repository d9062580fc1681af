#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

// A picture of a batch, made up to the point where it is put in place.
class TMadePicture {
 public:
  virtual ~TMadePicture() = default;
};

// Makes picture index (on whichever thread the maker was made on) and
// returns it ready to be put in place.
using TPictureMaker = std::function<std::unique_ptr<TMadePicture>(std::size_t index)>;
// A maker for the calling thread, holding what the thread draws with. When
// cancelled becomes true, what it is making may fail at its next check
// (with anything: that picture is dropped).
using TNewPictureMaker = std::function<TPictureMaker(const std::atomic<bool>& cancelled)>;
// Puts a made picture in place, on the batch's own thread.
using TPutPicture = std::function<void(std::size_t index, TMadePicture& picture)>;
// Whether a picture whose making failed so is to be made once more by
// itself (false for a stop that was asked for).
using TMakeAgain = std::function<bool(const std::exception_ptr& failure)>;

// Makes pictures written .. count - 1 on up to workers threads of their own,
// at most workers of them made or being made at a time, and puts each in
// place on the calling thread in their order, counting them in written as
// they are put. A picture whose making fails is made again on the calling
// thread once those before it are in place and those after it are dropped
// (they may have taken the space, memory or descriptors it lacked); the
// rest then follow one at a time on the calling thread. What that second
// making, a refused making (makeAgain false) or put raises comes through,
// after the other threads have stopped and their pictures are dropped.
// One worker, or one picture, makes and puts them in turn on the calling
// thread alone.
void MakeInOrder(std::size_t count, int workers, const TNewPictureMaker& newMaker,
                 const TPutPicture& put, const TMakeAgain& makeAgain, std::size_t& written);
