#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Writes bytes to a file so that a failure never leaves a partial file behind:
// the bytes go to a temporary file in the same folder, which replaces the
// target only once everything is written and flushed. An existing target keeps
// its permission bits; a new one gets the usual 0666 less the umask.
//
// Raises EFCreateError(name) when the file cannot be created (the folder is
// not writable, the name is a folder, an existing file is read-only) and
// EWriteError when writing fails; in both cases the target is as before and
// no temporary file remains.
void WriteFileReplacing(const std::string& name, std::span<const std::uint8_t> bytes);

// The write(2) that WriteFileReplacing uses; replaceable to inject faults.
using TWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

class TScopedWriteFunction {
 public:
  explicit TScopedWriteFunction(TWriteFunction write);
  ~TScopedWriteFunction();
  TScopedWriteFunction(const TScopedWriteFunction&) = delete;
  TScopedWriteFunction& operator=(const TScopedWriteFunction&) = delete;

 private:
  TWriteFunction previous_;
};
