#include "platform/Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// From this size the pixels are mapped by themselves, aligned to a huge page.
// WebAssembly has neither huge pages nor the partial unmapping that trims a
// mapping's ends (emscripten's mmap never gave such a mapping back, so each
// large picture stayed in the module's memory): there every size is new[]'s.
#if defined(__EMSCRIPTEN__)
constexpr std::size_t kMappedBytes = SIZE_MAX;
#else
constexpr std::size_t kMappedBytes = std::size_t{4} << 20;
#endif
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Count(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

TBitmap::TPixels::TPixels(std::size_t n) : count(n) {
  const std::size_t bytes = n * sizeof(std::uint32_t);
  if (bytes < kMappedBytes) {
    data = new std::uint32_t[n];
    return;
  }
  // One huge page more than needed, the ends beyond the aligned part given back.
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* at = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(at, aligned - start);
  if (const std::size_t tail = start + length + kHugePage - (aligned + length); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  data = reinterpret_cast<std::uint32_t*>(aligned);
  mapped = length;
}

TBitmap::TPixels::TPixels(const TPixels& other) : TPixels(other.count) {
  std::copy_n(other.data, count, data);
}

TBitmap::TPixels::TPixels(TPixels&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      count(std::exchange(other.count, 0)),
      mapped(std::exchange(other.mapped, 0)) {}

TBitmap::TPixels& TBitmap::TPixels::operator=(TPixels other) noexcept {
  std::swap(data, other.data);
  std::swap(count, other.count);
  std::swap(mapped, other.mapped);
  return *this;
}

TBitmap::TPixels::~TPixels() {
  if (mapped > 0)
    ::munmap(data, mapped);
  else
    delete[] data;
}

TBitmap::TBitmap(int width, int height)
    : width_(width), height_(height), pixels_(Count(width, height)) {
  std::fill_n(pixels_.data, pixels_.count, ToPixel(clWhite));
}

TColor TBitmap::Pixel(int x, int y) const { return ToColor(ScanLine(y)[x]); }
