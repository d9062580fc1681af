#include "platform/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"

namespace {

TWriteFunction g_write;

ssize_t WriteSome(int fd, const void* data, std::size_t size) {
  return g_write ? g_write(fd, data, size) : ::write(fd, data, size);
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

// "." + base name + ".XXXXXX" in the target's folder, the base name cut so
// that the temporary's name stays within the folder's name length limit.
std::string TemporaryPattern(const std::string& target) {
  const std::string folder = FolderOf(target);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const auto keep = static_cast<std::size_t>(std::max(nameMax - 8, 1L));
  return folder + "/." + BaseOf(target).substr(0, keep) + ".XXXXXX";
}

// A symbolic link is followed, so that the file it points to is replaced
// rather than the link.
std::string ResolveTarget(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return name;
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = WriteSome(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void WriteFileReplacing(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (name.empty()) throw EFCreateError(name);
  const std::string target = ResolveTarget(name);

  mode_t mode = DefaultMode();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || ::access(target.c_str(), W_OK) != 0) throw EFCreateError(name);
    mode = st.st_mode & 07777;
  }

  const std::string pattern = TemporaryPattern(target);
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError(name);

  const auto discard = [&] {
    ::close(fd);
    ::unlink(tempName.data());
  };
  if (::fchmod(fd, mode) != 0) {
    discard();
    throw EFCreateError(name);
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    discard();
    throw EWriteError();
  }
  if (::close(fd) != 0) {
    ::unlink(tempName.data());
    throw EWriteError();
  }
  if (::rename(tempName.data(), target.c_str()) != 0) {
    ::unlink(tempName.data());
    throw EFCreateError(name);
  }
}

TScopedWriteFunction::TScopedWriteFunction(TWriteFunction write) : previous_(std::move(g_write)) {
  g_write = std::move(write);
}
TScopedWriteFunction::~TScopedWriteFunction() { g_write = std::move(previous_); }
