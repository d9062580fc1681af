/*
 * Reads a named file or standard input whole, up to a byte limit, and reports problems as text in
 * TInputFile instead of raising. A named file is opened without blocking and checked with fstat
 * before any read. ReadToEnd does the reading: it retries after EINTR and waits with poll after
 * EAGAIN.
 */
#include "app/render/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes a descriptor when it goes.
struct TDescriptor {
  int fd;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string CannotBeRead(int reason) {
  return std::string("cannot be read (") + std::strerror(reason) + ")";
}

// Reads fd to its end, or until it holds more than limit bytes; waits for a
// descriptor opened not to wait. Returns the problem, or an empty string.
std::string ReadToEnd(int fd, std::uint64_t limit, std::string& bytes) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A descriptor opened with O_NONBLOCK reports EAGAIN when nothing is ready yet. poll with
    // timeout -1 waits until the descriptor is readable, then the read is tried again.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLIN, 0};
      // A poll interrupted by a signal goes round the loop once more and does not fail.
      if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return CannotBeRead(errno);
      continue;
    }
    if (got < 0) return CannotBeRead(errno);
    if (got == 0) return {};
    // The limit is checked before appending, so bytes never grows past limit; input of exactly
    // limit bytes is accepted.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return "too large";
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : name; }

TInputFile ReadInputFile(const std::string& name, std::uint64_t limit, int standardInput) {
  TInputFile input{InputName(name), {}, {}};
  if (name == "-") {
    input.problem = ReadToEnd(standardInput, limit, input.bytes);
    return input;
  }
  // O_NONBLOCK lets opening a FIFO with no writer return at once. TDescriptor closes the
  // descriptor on every return path.
  const TDescriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat st {};
  // errno comes from whichever of open or fstat failed.
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
    input.problem = CannotBeRead(errno);
  else if (S_ISDIR(st.st_mode))
    input.problem = CannotBeRead(EISDIR);
  else if (!S_ISREG(st.st_mode))
    input.problem = "not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) > limit)
    input.problem = "too large";
  else
    input.problem = ReadToEnd(file.fd, limit, input.bytes);
  return input;
}
