#include "app/render/DeflateBlocks.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"

namespace {

// One block, compressed, with the Adler-32 of its own bytes.
struct TBlock {
  std::vector<std::uint8_t> bytes;
  uLong adler = 1;
  std::size_t length = 0;
  std::exception_ptr failure;
  bool done = false;
};

// The deflater of one block, ended however the block ends.
class TDeflater {
 public:
  TDeflater() {
    // Raw deflate (no zlib header of its own), zlib's default level, window
    // and strategy, as libpng takes them for unfiltered rows.
    if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~TDeflater() { deflateEnd(&z_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream& operator*() { return z_; }

 private:
  z_stream z_{};
};

// Block number index of a sequence of size bytes, compressed into block;
// input is the thread's buffer for the block and its dictionary.
void Compress(std::size_t size, std::size_t index, const TDeflateSource& source,
              std::vector<std::uint8_t>& input, TBlock& block) {
  const std::size_t begin = index * kDeflateBlockBytes;
  const std::size_t end = std::min(size, begin + kDeflateBlockBytes);
  const std::size_t dictionary = std::min(begin, kDeflateDictionaryBytes);
  input.resize(dictionary + (end - begin));
  if (!input.empty()) source(begin - dictionary, input.size(), input.data());
  TDeflater deflater;
  z_stream& z = *deflater;
  if (dictionary > 0 &&
      deflateSetDictionary(&z, input.data(), static_cast<uInt>(dictionary)) != Z_OK)
    throw Exception("deflate: the dictionary was refused.");
  const bool last = end == size;
  block.length = end - begin;
  block.adler = adler32(1, input.data() + dictionary, static_cast<uInt>(block.length));
  block.bytes.resize(deflateBound(&z, block.length) + 16);
  z.next_in = input.data() + dictionary;
  z.avail_in = static_cast<uInt>(block.length);
  for (;;) {
    z.next_out = block.bytes.data() + z.total_out;
    z.avail_out = static_cast<uInt>(block.bytes.size() - z.total_out);
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (result == Z_STREAM_ERROR) throw Exception("deflate: the stream failed.");
    // A sync flush is complete when it leaves room in the output.
    if (last ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
    block.bytes.resize(2 * block.bytes.size());
  }
  block.bytes.resize(z.total_out);
}

// The threads of one stream, stopped and joined however it ends.
class TWorkers {
 public:
  TWorkers(std::mutex& mutex, std::condition_variable& changed, bool& stop)
      : mutex_(mutex), changed_(changed), stop_(stop) {}
  ~TWorkers() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Starts up to count threads running work; as many as the system gives.
  template <class F>
  std::size_t Start(int count, const F& work) {
    try {
      for (int i = 0; i < count; ++i) threads_.emplace_back(work);
    } catch (const std::system_error&) {
    }
    return threads_.size();
  }

 private:
  std::mutex& mutex_;
  std::condition_variable& changed_;
  bool& stop_;
  std::vector<std::thread> threads_;
};

}  // namespace

void DeflateInBlocks(std::size_t size, const TDeflateSource& source, int threads,
                     const TByteSink& sink) {
  const std::size_t blocks =
      std::max<std::size_t>(1, (size + kDeflateBlockBytes - 1) / kDeflateBlockBytes);
  // CMF, FLG: deflate with a 32 KiB window, the default level, no dictionary.
  const std::uint8_t header[] = {0x78, 0x9C};
  uLong adler = 1;
  const auto emit = [&](const TBlock& block) {
    sink(block.bytes);
    adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.length));
  };
  const auto finish = [&] {
    const std::uint8_t trailer[] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    sink(trailer);
  };

  // Blocks wait in a ring of slots, so that at most window are held.
  const std::size_t workers = std::min<std::size_t>(std::max(threads, 1), blocks);
  const std::size_t window = 2 * workers;
  std::vector<TBlock> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, written = 0;
  bool stop = false;
  const auto work = [&] {
    std::vector<std::uint8_t> input;
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= blocks || next < written + window; });
        if (stop || next >= blocks) return;
        index = next++;
      }
      TBlock block;
      try {
        Compress(size, index, source, input, block);
      } catch (...) {
        block.failure = std::current_exception();
      }
      block.done = true;
      {
        const std::lock_guard lock(mutex);
        slots[index % window] = std::move(block);
      }
      changed.notify_all();
    }
  };
  TWorkers pool(mutex, changed, stop);
  if (workers < 2 || pool.Start(static_cast<int>(workers), work) == 0) {
    // One thread: each block in turn, the same bytes.
    std::vector<std::uint8_t> input;
    sink(header);
    for (std::size_t index = 0; index < blocks; ++index) {
      TBlock block;
      Compress(size, index, source, input, block);
      emit(block);
    }
    finish();
    return;
  }
  sink(header);
  for (std::size_t index = 0; index < blocks; ++index) {
    TBlock block;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[index % window].done; });
      block = std::move(slots[index % window]);
      slots[index % window] = TBlock{};
      ++written;
    }
    changed.notify_all();
    if (block.failure) std::rethrow_exception(block.failure);
    emit(block);
  }
  finish();
}
