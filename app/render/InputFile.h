#pragma once

#include <cstdint>
#include <string>

// A file the command line names for reading (--over, --from), read whole:
// "-" is standard input, read to its end whatever it is (a pipe, a file, a
// terminal); any other name is a regular file, opened without waiting, so
// that a FIFO without a writer is refused at once.
struct TInputFile {
  // As messages name it (InputName).
  std::string shown;
  std::string bytes;
  // Why it was not read, as "cannot be read (reason)", "not a regular file"
  // or "too large" for more than limit bytes; empty when it was.
  std::string problem;
};

// name as messages give it: "standard input" for "-".
std::string InputName(const std::string& name);

// Reads name (standardInput is the descriptor "-" stands for).
TInputFile ReadInputFile(const std::string& name, std::uint64_t limit, int standardInput = 0);
