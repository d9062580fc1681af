/*
 * Wraps write(2) for tests: bytes pass through up to a budget, and after that every call fails
 * with a chosen errno.
 */
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>

#include "platform/FileWriter.h"

// A write(2) that passes `limit` bytes through, then fails with `error`.
inline TWriteFunction FailAfter(std::size_t limit, int error) {
  auto written = std::make_shared<std::size_t>(0);
  return [=](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*written >= limit) {
      errno = error;
      return -1;
    }
    // A write that straddles the limit is shortened: with limit 10 and 6 written, at most 4 bytes
    // pass.
    const ssize_t n = ::write(fd, data, std::min(size, limit - *written));
    if (n > 0) *written += static_cast<std::size_t>(n);
    return n;
  };
}
