#pragma once

// The renderer run in the test's own process, its standard output ("-o -",
// "--trace -") a file of no name in memory, read back whole.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <ostream>
#include <span>
#include <string>

#include "app/render/RenderCommand.h"

// Every byte of the file behind descriptor fd, from its start.
inline std::string ReadFromStart(int fd) {
  std::string bytes;
  char chunk[65536];
  for (ssize_t n, at = 0; (n = ::pread(fd, chunk, sizeof chunk, at)) > 0; at += n)
    bytes.append(chunk, static_cast<std::size_t>(n));
  return bytes;
}

// RunRender(args, out, err, showProgress) with what it writes to standard
// output put into standardOutput.
inline int RunRenderInMemory(std::span<const std::string> args, std::ostream& out,
                             std::ostream& err, bool showProgress, std::string& standardOutput) {
  const int output = ::memfd_create("standard output", MFD_CLOEXEC);
  const int status = RunRender(args, out, err, showProgress, output);
  standardOutput = ReadFromStart(output);
  ::close(output);
  return status;
}
