#include "platform/FileWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr long kProcMagic = 0x9fa0;

TSaveCalls g_calls;

ssize_t WriteSome(int fd, const void* data, std::size_t size) {
  return g_calls.write ? g_calls.write(fd, data, size) : ::write(fd, data, size);
}

int CloseFile(int fd) { return g_calls.close ? g_calls.close(fd) : ::close(fd); }

// Writes everything, continuing short and interrupted writes; false with
// errno set on failure (a write that writes nothing counts as a full disk).
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, bool injected) {
  while (!bytes.empty()) {
    const ssize_t n = injected ? WriteSome(fd, bytes.data(), bytes.size())
                               : ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "." + base name + "." in the target's folder, the base name cut so that
// the temporary's name, with the six characters that follow, stays within
// the folder's name length limit.
std::string TemporaryPrefix(const std::string& target) {
  const std::string folder = FolderOf(target);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const auto keep = static_cast<std::size_t>(std::max(nameMax - 8, 1L));
  return folder + "/." + BaseOf(target).substr(0, keep) + ".";
}

// Six characters that differ from call to call.
std::string UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(::getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15u);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 29;
  constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i, x /= 62) suffix += kDigits[x % 62];
  return suffix;
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool OnProc(const std::string& path) {
  struct statfs fs {};
  return ::statfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_type == kProcMagic;
}

// What a name leads to.
struct TTarget {
  std::string path;  // links resolved, except those the kernel must follow
  bool exists = false;
  bool open = false;  // an open file reached through /proc, which has no path
  struct stat st {};
};

// Follows symbolic links one at a time, so that a dangling link leads to the
// name it points at. A link in /proc names an open file (/dev/stdout leads
// to /proc/self/fd/1) and is left to the kernel. Returns the errno value
// when the name leads nowhere.
std::pair<TTarget, int> Resolve(const std::string& name) {
  TTarget target;
  target.path = name;
  for (int links = 0;; ++links) {
    if (::lstat(target.path.c_str(), &target.st) != 0)
      return {target, errno == ENOENT ? 0 : errno};
    if (!S_ISLNK(target.st.st_mode)) {
      target.exists = true;
      return {target, 0};
    }
    if (links == kMaxLinks) return {target, ELOOP};
    if (OnProc(target.path)) {
      if (::stat(target.path.c_str(), &target.st) != 0) return {target, errno};
      target.exists = target.open = true;
      return {target, 0};
    }
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.path.c_str(), text.data(), text.size());
    if (n < 0) return {target, errno};
    text.resize(static_cast<std::size_t>(n));
    target.path = !text.empty() && text.front() == '/' ? text : FolderOf(target.path) + "/" + text;
  }
}

// While it lives, a reader that goes away makes a write fail with EPIPE
// instead of ending the program.
class TSigpipeBlocked {
 public:
  TSigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~TSigpipeBlocked() {
    if (!wasPending_) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TSigpipeBlocked(const TSigpipeBlocked&) = delete;
  TSigpipeBlocked& operator=(const TSigpipeBlocked&) = delete;

 private:
  sigset_t pipe_, previous_;
  bool wasPending_ = false;
};

bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// A file's identity: device and inode where it exists, else the folder's
// with the base name.
std::optional<std::string> Identity(const std::string& name) {
  const auto [target, error] = Resolve(name);
  if (error != 0) return std::nullopt;
  struct stat st = target.st;
  std::string tail;
  if (!target.exists) {
    if (::stat(FolderOf(target.path).c_str(), &st) != 0) return std::nullopt;
    // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict)
    // on "/" + std::string at -O2.
    tail = '/';
    tail += BaseOf(target.path);
  }
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + tail;
}

}  // namespace

int SaveFailureReason(const std::exception& e) {
  if (const auto* c = dynamic_cast<const ESaveCreateError*>(&e)) return c->Reason();
  if (const auto* w = dynamic_cast<const ESaveWriteError*>(&e)) return w->Reason();
  return 0;
}

TFileSave::TFileSave(const std::string& name) : name_(name) {
  try {
    Open();
  } catch (...) {
    Discard();
    throw;
  }
}

void TFileSave::Open() {
  if (name_.empty()) FailCreate(ENOENT);
  const auto [target, error] = Resolve(name_);
  if (error != 0) FailCreate(error);
  path_ = target.path;
  const struct stat& st = target.st;

  if (!target.exists) {
    way_ = TSaveWay::Replace;
    if (!OpenTemporary(DefaultMode())) FailCreate(errno);
    return;
  }
  if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    way_ = TSaveWay::Stream;
    OpenInPlace(st.st_mode);
    return;
  }
  if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) FailCreate(errno);
  if (!target.open && st.st_nlink == 1) {
    way_ = TSaveWay::Replace;
    if (OpenTemporary(st.st_mode & 07777)) {
      if (TakeOver(st)) return;
    } else if (errno != EACCES && errno != EPERM) {
      FailCreate(errno);
    }
  }
  way_ = TSaveWay::Rewrite;
  OpenInPlace(S_IFREG);
}

TFileSave::~TFileSave() {
  if (!done_) Discard();
}

void TFileSave::FailCreate(int reason) const { throw ESaveCreateError(name_, reason); }

// The temporary in the target's folder; false with errno set.
bool TFileSave::OpenTemporary(mode_t mode) {
  const std::string folder = FolderOf(path_);
  if (!g_calls.namedTemporaries && ProcFdUsable()) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      unnamed_ = true;
      return true;
    }
    // Only a file system without unnamed files is worth a second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  std::string pattern = TemporaryPrefix(path_) + "XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  temporary_ = pattern;
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  return true;
}

// Gives the temporary the old file's owner, group and mode; false (the
// temporary dropped) where the owner cannot be kept.
bool TFileSave::TakeOver(const struct stat& old) {
  struct stat mine {};
  if (::fstat(fd_, &mine) != 0) FailCreate(errno);
  if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) FailCreate(errno);
    Discard();
    unnamed_ = false;
    return false;
  }
  // After fchown, which clears the set-user and set-group bits.
  if (::fchmod(fd_, old.st_mode & 07777) != 0) FailCreate(errno);
  return true;
}

// The target itself, opened without truncating it; a FIFO without a reader
// is refused at once (ENXIO) rather than waited for.
void TFileSave::OpenInPlace(mode_t kind) {
  if (S_ISSOCK(kind)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) FailCreate(ENAMETOOLONG);
    path_.copy(address.sun_path, path_.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      FailCreate(errno);
  } else {
    const bool fifo = S_ISFIFO(kind);
    const int flags = O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0);
    // A regular file is opened for reading too where it may be read: the C
    // library reserves space by reading and writing where the file system
    // cannot do it itself.
    fd_ = S_ISREG(kind) ? ::open(path_.c_str(), O_RDWR | flags) : -1;
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | flags);
    if (fd_ < 0) FailCreate(errno);
    if (fifo && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) FailCreate(errno);
  }
  scratch_ = std::tmpfile();
  if (!scratch_) FailCreate(errno);
}

void TFileSave::Write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    Stage(bytes);
  } else {
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
}

void TFileSave::Flush() {
  if (buffer_.empty()) return;
  Stage(buffer_);
  buffer_.clear();
}

void TFileSave::Stage(std::span<const std::uint8_t> bytes) {
  const bool ok = scratch_ ? WriteAll(::fileno(scratch_), bytes, false) : WriteAll(fd_, bytes, true);
  if (!ok) throw ESaveWriteError(errno);
  staged_ += bytes.size();
}

void TFileSave::Commit() {
  Flush();
  if (way_ == TSaveWay::Replace)
    CommitReplace();
  else
    CommitInPlace();
  done_ = true;
}

void TFileSave::CommitReplace() {
  if (::fsync(fd_) != 0) throw ESaveWriteError(errno);
  if (unnamed_) {
    // Linked in under a temporary name first, as a name that exists meanwhile
    // could not be replaced by the link.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const std::string prefix = TemporaryPrefix(path_);
    for (int attempt = 0; temporary_.empty(); ++attempt) {
      const std::string candidate = prefix + UniqueSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
        temporary_ = candidate;
      else if (errno != EEXIST || attempt == 100)
        FailCreate(errno);
    }
    unnamed_ = false;
  }
  const int fd = std::exchange(fd_, -1);
  if (CloseFile(fd) != 0) throw ESaveWriteError(errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) FailCreate(errno);
  temporary_.clear();
  // The new name's entry on the disk; the file is in place whatever this says.
  if (const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void TFileSave::CommitInPlace() {
  const bool regular = way_ == TSaveWay::Rewrite;
  const TSigpipeBlocked quiet;
  if (regular) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw ESaveWriteError(errno);
    const auto size = static_cast<off_t>(staged_);
    // Where nothing can be reserved (EBADF: write-only on a file system that
    // needs reading for it) the rewrite goes ahead unreserved.
    if (const int error = ::posix_fallocate(fd_, 0, size);
        error != 0 && error != EOPNOTSUPP && error != EINVAL && error != EBADF) {
      // Only blocks beyond the old end were added: cutting them gives the old file back.
      if (size > st.st_size) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, st.st_size);
      }
      throw ESaveWriteError(error);
    }
  }
  std::vector<std::uint8_t> chunk(std::min(staged_, kBufferSize));
  const int from = ::fileno(scratch_);
  for (std::size_t done = 0; done < staged_;) {
    const ssize_t n = ::pread(from, chunk.data(), chunk.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ESaveWriteError(n < 0 ? errno : EIO);
    if (!WriteAll(fd_, std::span(chunk.data(), static_cast<std::size_t>(n)), true))
      throw ESaveWriteError(errno);
    done += static_cast<std::size_t>(n);
  }
  if (regular && (::ftruncate(fd_, static_cast<off_t>(staged_)) != 0 || ::fsync(fd_) != 0))
    throw ESaveWriteError(errno);
  const int fd = std::exchange(fd_, -1);
  if (CloseFile(fd) != 0) throw ESaveWriteError(errno);
  std::fclose(std::exchange(scratch_, nullptr));
}

void TFileSave::Discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  if (scratch_) std::fclose(std::exchange(scratch_, nullptr));
}

void CommitSaves(std::span<TFileSave* const> saves) {
  for (const bool inPlace : {true, false})
    for (TFileSave* save : saves)
      if ((save->Way() != TSaveWay::Replace) == inPlace) save->Commit();
}

bool SameSaveTarget(const std::string& a, const std::string& b) {
  const auto first = Identity(a);
  return first && first == Identity(b);
}

void WriteFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  TFileSave save(name);
  save.Write(bytes);
  save.Commit();
}

TScopedSaveCalls::TScopedSaveCalls(TSaveCalls calls) : previous_(std::move(g_calls)) {
  g_calls = std::move(calls);
}
TScopedSaveCalls::~TScopedSaveCalls() { g_calls = std::move(previous_); }
