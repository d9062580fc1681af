#include "platform/FileWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr long kProcMagic = 0x9fa0;

TSaveCalls g_calls;

ssize_t ListAttributes(int fd, char* list, std::size_t size) {
  return g_calls.listAttributes ? g_calls.listAttributes(fd, list, size)
                                : ::flistxattr(fd, list, size);
}

ssize_t WriteSome(int fd, const void* data, std::size_t size) {
  return g_calls.write ? g_calls.write(fd, data, size) : ::write(fd, data, size);
}

int CloseFile(int fd) { return g_calls.close ? g_calls.close(fd) : ::close(fd); }

int SyncFile(int fd) { return g_calls.fsync ? g_calls.fsync(fd) : ::fsync(fd); }

// Writes everything at the descriptor's offset, continuing short and
// interrupted writes; false with errno set on failure (a write that writes
// nothing counts as a full disk).
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = WriteSome(fd, bytes.data(), bytes.size());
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

// How long a wait lasts before the stop check is asked again.
constexpr int kSliceMs = 50;
constexpr timespec kLockRetry{0, 20'000'000};

std::atomic<TSaveStopCheck> g_stopCheck{nullptr};

// The program's stop check, which throws to abandon the save.
void AskStop() {
  if (const TSaveStopCheck check = g_stopCheck.load()) check();
}

// Whether a write or connect that would have had to wait should be tried
// again.
bool WouldWait(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Makes attempt (a call that returns 0 or sets errno) until it succeeds,
// a short while apart as long as it would have had to wait, asking the stop
// check between; false with errno set when it fails otherwise.
template <class Attempt>
bool RetryWhileWaiting(Attempt attempt) {
  while (attempt() != 0) {
    if (!WouldWait(errno)) return false;
    AskStop();
    ::nanosleep(&kLockRetry, nullptr);
  }
  return true;
}

// Waits a slice for fd to take bytes or to report why it cannot; false
// when the slice ended first.
bool AwaitWritable(int fd) {
  AskStop();
  pollfd entry{fd, POLLOUT, 0};
  const int ready = ::poll(&entry, 1, kSliceMs);
  AskStop();
  // A descriptor poll cannot wait for is tried as it is.
  return ready != 0 && !(ready < 0 && errno == EINTR);
}

// Writes everything to a stream (a pipe, FIFO, socket or device) that can
// stall, so that no call blocks for longer than a slice: a descriptor that
// waits (its open file shared with others, so left as it is) gets no more
// than PIPE_BUF bytes once poll says it takes some, which a pipe then
// takes whole; a socket is sent to without waiting; a descriptor of our own
// is non-blocking. false with errno set on failure.
bool WriteStream(int fd, std::span<const std::uint8_t> bytes, bool socket) {
  const bool waits = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  bool ready = !waits;
  while (!bytes.empty()) {
    if (!ready && !AwaitWritable(fd)) continue;
    ssize_t n = 0;
    if (socket && !g_calls.write) {
      n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      const std::size_t size = waits ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
      n = WriteSome(fd, bytes.data(), size);
    }
    if (n < 0 && WouldWait(errno)) {
      ready = false;
      continue;
    }
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    ready = !waits;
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

// Six characters that differ from call to call.
std::string UniqueSuffix() {
  if (g_calls.temporarySuffix) return g_calls.temporarySuffix();
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(::getpid()) << 32) ^
                    (counter++ * 0x9E3779B97F4A7C15u);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 29;
  constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i, x /= 62) suffix += kDigits[x % 62];
  return suffix;
}

// ".BASE.XXXXXX" in the folder, the base name cut so that the name stays
// within the folder's name length limit.
std::string TemporaryName(int folder, const std::string& base) {
  long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const auto keep = static_cast<std::size_t>(std::max(nameMax - 8, 1L));
  return "." + base.substr(0, keep) + "." + UniqueSuffix();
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

// The descriptor of this process that a name in /proc stands for
// (/proc/self/fd/N, /proc/PID/fd/N, /proc/thread-self/fd/N), or -1.
int OwnDescriptor(const std::string& path) {
  char real[PATH_MAX], self[PATH_MAX];
  if (!::realpath(FolderOf(path).c_str(), real) || !::realpath("/proc/self", self)) return -1;
  const std::string folder = real, mine = self;
  const bool ours =
      folder == mine + "/fd" || (folder.starts_with(mine + "/task/") && folder.ends_with("/fd") &&
                                 folder.find('/', mine.size() + 6) + 3 == folder.size());
  if (!ours) return -1;
  const std::string base = BaseOf(path);
  int fd = -1;
  const auto [end, ec] = std::from_chars(base.data(), base.data() + base.size(), fd);
  if (ec != std::errc() || end != base.data() + base.size() || fd < 0) return -1;
  return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

// What a name leads to.
struct TTarget {
  std::string path;  // links resolved, except those the kernel must follow
  bool exists = false;
  bool open = false;    // an open file reached through /proc, which has no path
  int descriptor = -1;  // one of our own descriptors
  struct stat st {};
};

// Follows symbolic links one at a time, so that a dangling link leads to the
// name it points at. A link in /proc names an open file (/dev/stdout leads
// to /proc/self/fd/1): one of our own descriptors, or another process's file
// left to the kernel. Returns the errno value when the name leads nowhere.
std::pair<TTarget, int> Resolve(const std::string& name) {
  TTarget target;
  target.path = name;
  for (int links = 0;; ++links) {
    if (::lstat(target.path.c_str(), &target.st) != 0) return {target, errno == ENOENT ? 0 : errno};
    if (!S_ISLNK(target.st.st_mode)) {
      target.exists = true;
      return {target, 0};
    }
    if (links == kMaxLinks) return {target, ELOOP};
    if (OnProc(target.path)) {
      target.exists = target.open = true;
      target.descriptor = OwnDescriptor(target.path);
      const int result = target.descriptor >= 0 ? ::fstat(target.descriptor, &target.st)
                                                : ::stat(target.path.c_str(), &target.st);
      return {target, result == 0 ? 0 : errno};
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

// While it lives, the signals that ask a program to stop wait.
class TStopSignalsHeld {
 public:
  TStopSignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
    pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~TStopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TStopSignalsHeld(const TStopSignalsHeld&) = delete;
  TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Gives the new file every extended attribute of the old one, ACLs among
// them (they are the system.posix_acl_* attributes); false with errno set
// where one cannot be read or set. A file system without attributes has
// none to give.
bool CopyAttributes(int from, int to) {
  ssize_t size = ListAttributes(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<std::size_t>(size) + 1);
  size = ListAttributes(from, names.data(), names.size() - 1);
  if (size < 0) return false;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0) return false;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
  }
  return true;
}

}  // namespace

TSaveStopCheck SetSaveStopCheck(TSaveStopCheck check) { return g_stopCheck.exchange(check); }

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

TFileSave::TFileSave(int fd, const std::string& name) : name_(name), way_(TSaveWay::Descriptor) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) FailCreate(errno);
  if ((flags & O_ACCMODE) == O_RDONLY) FailCreate(EBADF);
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) FailCreate(errno);
  NoteStream();
}

TFileSave::~TFileSave() {
  if (!done_) Discard();
}

void TFileSave::FailCreate(int reason) const { throw ESaveCreateError(name_, reason); }

std::string TFileSave::Folder() const { return FolderOf(path_); }

void TFileSave::Open() {
  if (name_.empty()) FailCreate(ENOENT);
  const auto [target, error] = Resolve(name_);
  if (error != 0) FailCreate(error);
  path_ = target.path;
  base_ = BaseOf(path_);
  const struct stat& st = target.st;

  if (target.descriptor >= 0) {
    if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
    const int flags = ::fcntl(target.descriptor, F_GETFL);
    if ((flags & O_ACCMODE) == O_RDONLY) FailCreate(EBADF);
    way_ = TSaveWay::Descriptor;
    fd_ = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) FailCreate(errno);
    NoteStream();
    return;
  }
  if (!target.exists) {
    way_ = TSaveWay::Replace;
    fresh_ = true;
    OpenFolder();
    if (!OpenTemporary(DefaultMode())) FailCreate(errno);
    return;
  }
  if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    way_ = TSaveWay::Stream;
    OpenStream(st.st_mode);
    return;
  }
  if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) FailCreate(errno);
  if (!target.open && st.st_nlink == 1) {
    // Opened for writing, as the rename will replace it: an append-only or
    // immutable file refuses here, before anything is drawn.
    const int old = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) FailCreate(errno);
    way_ = TSaveWay::Replace;
    bool replaced = false;
    try {
      OpenFolder();
      if (OpenTemporary(st.st_mode & 07777)) {
        replaced = TakeOver(st, old);
      } else if (errno != EACCES && errno != EPERM) {
        FailCreate(errno);
      }
    } catch (...) {
      ::close(old);
      throw;
    }
    ::close(old);
    if (replaced) return;
  }
  way_ = TSaveWay::Rewrite;
  OpenRewrite();
}

void TFileSave::OpenFolder() {
  folder_ = ::open(FolderOf(path_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) FailCreate(errno);
}

// The temporary in the target's folder; false with errno set.
bool TFileSave::OpenTemporary(mode_t mode) {
  if (!g_calls.namedTemporaries && ProcFdUsable()) {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      unnamed_ = true;
      return true;
    }
    // Only a file system without unnamed files is worth a second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (int attempt = 0; fd_ < 0; ++attempt) {
    const std::string candidate = TemporaryName(folder_, base_);
    fd_ = ::openat(folder_, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      temporary_ = candidate;
    else if (errno != EEXIST || attempt == 100)
      return false;
  }
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  return true;
}

// Gives the temporary the old file's owner, group, mode and attributes;
// false (the temporary dropped) where the owner or an attribute cannot be
// given, so that the file is rewritten in place instead.
bool TFileSave::TakeOver(const struct stat& old, int oldFd) {
  struct stat mine {};
  if (::fstat(fd_, &mine) != 0) FailCreate(errno);
  bool kept = true;
  if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) FailCreate(errno);
    kept = false;
  }
  // After fchown, which clears the set-user and set-group bits; the
  // attributes last, as an access ACL sets the group bits of the mode.
  if (kept && ::fchmod(fd_, old.st_mode & 07777) != 0) FailCreate(errno);
  if (kept) kept = CopyAttributes(oldFd, fd_);
  if (kept) return true;
  Discard();
  unnamed_ = false;
  return false;
}

// A device, FIFO or socket, opened without truncating it and without
// waiting: a FIFO without a reader is refused at once (ENXIO) rather than
// waited for, a socket whose queue of connections is full is tried again
// each slice. Each stays non-blocking, being ours alone.
void TFileSave::OpenStream(mode_t kind) {
  stream_ = true;
  if (S_ISSOCK(kind)) {
    socket_ = true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) FailCreate(ENAMETOOLONG);
    path_.copy(address.sun_path, path_.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) FailCreate(errno);
    if (!RetryWhileWaiting([&] {
          return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }))
      FailCreate(errno);
    return;
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) FailCreate(errno);
}

// A descriptor of the program's: written in slices unless it is a regular
// file, which never waits long. A pipe, FIFO or terminal that waits is
// opened once more, non-blocking, where it can be (none has an offset to
// share): a terminal may not take a whole PIPE_BUF once poll says it takes
// some, and a pipe so takes large writes without waiting.
void TFileSave::NoteStream() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) FailCreate(errno);
  stream_ = !S_ISREG(st.st_mode);
  socket_ = S_ISSOCK(st.st_mode);
  const bool reopen = S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && ::isatty(fd_) == 1);
  if (reopen && (::fcntl(fd_, F_GETFL) & O_NONBLOCK) == 0 && ProcFdUsable()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        own >= 0)
      ::close(std::exchange(fd_, own));
  }
}

// The file itself, locked, the new bytes to go after its old end. Where it
// may not be read they wait in memory instead.
void TFileSave::OpenRewrite() {
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 && errno == EACCES) {
    readable_ = false;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (fd_ < 0) FailCreate(errno);
  if (!RetryWhileWaiting([this] { return ::flock(fd_, LOCK_EX | LOCK_NB); })) FailCreate(errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) FailCreate(errno);
  oldSize_ = st.st_size;
  oldTimes_[0] = st.st_atim;
  oldTimes_[1] = st.st_mtim;
  if (readable_ && ::lseek(fd_, oldSize_, SEEK_SET) < 0) FailCreate(errno);
}

void TFileSave::Write(std::span<const std::uint8_t> bytes) {
  synced_ = false;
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
  if (way_ == TSaveWay::Rewrite && !readable_) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
  } else if (stream_) {
    const TSigpipeBlocked quiet;
    if (!WriteStream(fd_, bytes, socket_)) throw ESaveWriteError(errno);
  } else {
    const bool stream = way_ == TSaveWay::Stream || way_ == TSaveWay::Descriptor;
    std::optional<TSigpipeBlocked> quiet;
    if (stream) quiet.emplace();
    touched_ = true;
    if (!WriteAll(fd_, bytes)) throw ESaveWriteError(errno);
  }
  staged_ += bytes.size();
}

void TFileSave::Sync() {
  Flush();
  if (way_ == TSaveWay::Replace && !synced_ && SyncFile(fd_) != 0) throw ESaveWriteError(errno);
  synced_ = true;
}

void TFileSave::Prepare() {
  if (prepared_) return;
  Flush();
  if (way_ == TSaveWay::Replace) {
    if (!synced_ && SyncFile(fd_) != 0) throw ESaveWriteError(errno);
    if (unnamed_ && fresh_) {
      // A new name gets its link in Finish; till then a reference to the
      // unnamed file keeps it.
      unnamedPath_ = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_PATH | O_CLOEXEC);
      if (unnamedPath_ < 0) FailCreate(errno);
    } else if (unnamed_) {
      // Linked in under a temporary name first, as a name that exists
      // meanwhile could not be replaced by the link.
      LinkUnder(std::string());
    }
    const int fd = std::exchange(fd_, -1);
    if (CloseFile(fd) != 0) throw ESaveWriteError(errno);
  }
  prepared_ = true;
}

// Links the unnamed temporary under name, or under a temporary name of its
// own when name is empty or has come to exist meanwhile.
void TFileSave::LinkUnder(const std::string& name) {
  const int source = unnamedPath_ >= 0 ? unnamedPath_ : fd_;
  const std::string self = "/proc/self/fd/" + std::to_string(source);
  if (!name.empty()) {
    if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      return;
    }
    if (errno != EEXIST) FailCreate(errno);
  }
  for (int attempt = 0; temporary_.empty(); ++attempt) {
    const std::string candidate = TemporaryName(folder_, base_);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
      temporary_ = candidate;
    else if (errno != EEXIST || attempt == 100)
      FailCreate(errno);
  }
  unnamed_ = false;
}

void TFileSave::Finish(bool syncFolder) {
  Prepare();
  switch (way_) {
    case TSaveWay::Replace:
      FinishReplace(syncFolder);
      break;
    case TSaveWay::Rewrite:
      FinishRewrite();
      break;
    case TSaveWay::Stream:
    case TSaveWay::Descriptor: {
      const int fd = std::exchange(fd_, -1);
      if (CloseFile(fd) != 0) throw ESaveWriteError(errno);
      break;
    }
  }
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
  done_ = true;
}

void TFileSave::Commit() { Finish(true); }

void TFileSave::FinishReplace(bool syncFolder) {
  if (unnamed_) LinkUnder(base_);
  if (unnamedPath_ >= 0) ::close(std::exchange(unnamedPath_, -1));
  if (!temporary_.empty() && ::renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0)
    FailCreate(errno);
  temporary_.clear();
  if (syncFolder) SyncFolder(FolderOf(path_));
}

// The new bytes, from the tail (or memory), over the start of the file;
// then the file is cut to their length and flushed. A failure from here on
// leaves the file as far as it was written.
void TFileSave::FinishRewrite() {
  overwriting_ = true;
  if (::lseek(fd_, 0, SEEK_SET) < 0) throw ESaveWriteError(errno);
  if (!readable_) {
    if (!WriteAll(fd_, held_)) throw ESaveWriteError(errno);
  } else {
    // Each chunk is read before anything at or after its place is written:
    // the copy runs forward and the tail starts at or after the old end.
    std::vector<std::uint8_t> chunk(std::min(staged_, kBufferSize));
    for (std::size_t done = 0; done < staged_;) {
      const std::size_t want = std::min(chunk.size(), staged_ - done);
      const ssize_t n = ::pread(fd_, chunk.data(), want, oldSize_ + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw ESaveWriteError(n < 0 ? errno : EIO);
      if (!WriteAll(fd_, std::span(chunk.data(), static_cast<std::size_t>(n))))
        throw ESaveWriteError(errno);
      done += static_cast<std::size_t>(n);
    }
  }
  if (::ftruncate(fd_, static_cast<off_t>(staged_)) != 0 || SyncFile(fd_) != 0)
    throw ESaveWriteError(errno);
  const int fd = std::exchange(fd_, -1);
  if (CloseFile(fd) != 0) throw ESaveWriteError(errno);
}

void TFileSave::Discard() noexcept {
  if (fd_ >= 0) {
    // The new bytes after the old end go again, and the file's times are
    // put back (where we may set them).
    if (way_ == TSaveWay::Rewrite && touched_ && !overwriting_) {
      [[maybe_unused]] const int cut = ::ftruncate(fd_, oldSize_);
      [[maybe_unused]] const int times = ::futimens(fd_, oldTimes_);
    }
    ::close(std::exchange(fd_, -1));
  }
  if (unnamedPath_ >= 0) ::close(std::exchange(unnamedPath_, -1));
  if (!temporary_.empty() && folder_ >= 0) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

void CommitSaves(std::span<TFileSave* const> saves, bool syncFolders) {
  for (TFileSave* save : saves) save->Prepare();
  const TStopSignalsHeld held;
  for (const bool inPlace : {true, false})
    for (TFileSave* save : saves)
      if ((save->Way() != TSaveWay::Replace) == inPlace) save->Finish(syncFolders);
}

void SyncFolder(const std::string& folder) {
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<std::string> SaveTargetIdentity(const std::string& name) {
  const auto [target, error] = Resolve(name);
  if (error != 0) return std::nullopt;
  if (target.exists) return IdentityOf(target.st);
  struct stat folder {};
  if (::stat(FolderOf(target.path).c_str(), &folder) != 0) return std::nullopt;
  // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict)
  // on "/" + std::string at -O2.
  std::string identity = IdentityOf(folder);
  identity += '/';
  identity += BaseOf(target.path);
  return identity;
}

std::optional<std::string> DescriptorIdentity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

bool SameSaveTarget(const std::string& a, const std::string& b) {
  const auto first = SaveTargetIdentity(a);
  return first && first == SaveTargetIdentity(b);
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
