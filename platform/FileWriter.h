#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

// Saving changes what a file holds, never what its name is: the kind of the
// entry, its owner, group, mode and links stay as they were.
//
// - A new name, or a regular file with one link whose owner can be kept, in
//   a folder we may write: the bytes go to a temporary file in that folder
//   (unnamed where the file system allows, so that a killed process leaves
//   nothing), which is flushed, given the old owner, group and mode, and
//   renamed over the name only once everything is written.
// - A symbolic link is followed to the name it points at, which is saved as
//   above or below (a dangling link creates the file it names); the link
//   stays. A link into /proc (/dev/stdout) leads to an open file, written
//   in place.
// - A device, FIFO or socket is written in place and never replaced. A FIFO
//   without a reader is refused at once instead of waiting for one; a reader
//   that goes away makes the write fail (EPIPE) without ending the program.
// - A regular file with more than one link, an owner we cannot keep, or a
//   folder we may not write is rewritten in place, after its new size is
//   reserved on the disk, so that a full disk leaves the old file whole.
//
// Until Commit the bytes go to the temporary, or for the in-place ways to a
// scratch file, so that a save that is dropped changes no file.

// The failures of a save. The message is the class library's text; the
// system's reason (an errno value) comes along for the programs that show it.
class ESaveCreateError : public EFCreateError {
 public:
  ESaveCreateError(const std::string& fileName, int reason)
      : EFCreateError(fileName), reason_(reason) {}
  int Reason() const { return reason_; }

 private:
  int reason_;
};

class ESaveWriteError : public EWriteError {
 public:
  explicit ESaveWriteError(int reason) : reason_(reason) {}
  int Reason() const { return reason_; }

 private:
  int reason_;
};

// The errno value behind e when it is a save's failure, else 0.
int SaveFailureReason(const std::exception& e);

// How a save puts its bytes under its name.
enum class TSaveWay {
  Replace,  // a temporary in the same folder is renamed over the name
  Rewrite,  // the existing regular file is rewritten in place
  Stream,   // a device, FIFO or socket is written to
};

// One save under way. Raises ESaveCreateError when the name cannot be
// saved to, ESaveWriteError when writing fails; either way the file is as
// before (after the in-place ways' reservation: as far as it was written)
// and no temporary remains.
class TFileSave {
 public:
  // Resolves the name and opens what the bytes will go to.
  explicit TFileSave(const std::string& name);
  // A save that was not committed is dropped: the name keeps what it held.
  ~TFileSave();
  TFileSave(const TFileSave&) = delete;
  TFileSave& operator=(const TFileSave&) = delete;

  // Adds bytes; they are buffered, so small writes are cheap.
  void Write(std::span<const std::uint8_t> bytes);
  // Puts everything written under the name.
  void Commit();

  const std::string& Name() const { return name_; }
  TSaveWay Way() const { return way_; }

 private:
  void Open();
  bool OpenTemporary(mode_t mode);
  bool TakeOver(const struct stat& old);
  void OpenInPlace(mode_t kind);
  void Stage(std::span<const std::uint8_t> bytes);
  void Flush();
  void CommitReplace();
  void CommitInPlace();
  void Discard() noexcept;
  [[noreturn]] void FailCreate(int reason) const;

  std::string name_;          // as given, for the messages
  std::string path_;          // where the bytes go, links resolved
  TSaveWay way_ = TSaveWay::Replace;
  int fd_ = -1;               // the temporary, or the target written in place
  bool unnamed_ = false;      // the temporary has no name yet
  std::string temporary_;     // the temporary's name once it has one
  std::FILE* scratch_ = nullptr;  // the bytes of an in-place save until Commit
  std::size_t staged_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool done_ = false;
};

// Commits several saves as one: the in-place ones, which can fail part way,
// first, then the renames, so that a failure leaves the replaced names as
// they were.
void CommitSaves(std::span<TFileSave* const> saves);

// Whether two names lead to the same file, through links and spellings, or
// to the same new name in one folder.
bool SameSaveTarget(const std::string& a, const std::string& b);

// One save of bytes under name.
void WriteFile(const std::string& name, std::span<const std::uint8_t> bytes);

// The system calls a save makes, replaceable to inject faults.
using TWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
using TCloseFunction = std::function<int(int fd)>;
struct TSaveCalls {
  TWriteFunction write;  // write(2) to the temporary or the target
  TCloseFunction close;  // close(2) of the temporary or the target
  bool namedTemporaries = false;  // as on a file system without O_TMPFILE
};

class TScopedSaveCalls {
 public:
  explicit TScopedSaveCalls(TSaveCalls calls);
  ~TScopedSaveCalls();
  TScopedSaveCalls(const TScopedSaveCalls&) = delete;
  TScopedSaveCalls& operator=(const TScopedSaveCalls&) = delete;

 private:
  TSaveCalls previous_;
};

// Replaces only write(2).
class TScopedWriteFunction : public TScopedSaveCalls {
 public:
  explicit TScopedWriteFunction(TWriteFunction write)
      : TScopedSaveCalls(TSaveCalls{std::move(write), {}, false}) {}
};
