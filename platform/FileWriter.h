#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

// Saving changes what a file holds, never what its name is: the kind of the
// entry, its owner, group, mode, extended attributes (ACLs among them) and
// links stay as they were.
//
// - A new name, or a regular file with one link whose owner and attributes
//   can be kept, in a folder we may write: the bytes go to a temporary file
//   in that folder (unnamed where the file system allows, so that a killed
//   process leaves nothing), which is flushed to the disk, given the old
//   owner, group, mode and attributes, and renamed over the name only once
//   everything is written.
// - A symbolic link is followed to the name it points at, which is saved as
//   above or below (a dangling link creates the file it names); the link
//   stays.
// - A name that leads to one of the program's own open descriptors
//   (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor, at its offset and honouring O_APPEND, as `cat > /dev/stdout`
//   does: never reopened, never truncated.
// - A device, FIFO or socket is written to and never replaced. A FIFO
//   without a reader is refused at once instead of waiting for one; a reader
//   that goes away makes the write fail (EPIPE) without ending the program.
//   Descriptors and these streams get the bytes as they are written. A
//   stream that takes no more bytes is waited for in short slices, between
//   which the stop check (SetSaveStopCheck) is asked.
// - A regular file with more than one link, an owner or attributes we
//   cannot give a new file, or a folder we may not write is rewritten in
//   place under an exclusive lock (flock), so that two such saves never
//   interleave. Until Finish the new bytes go after the old end of the file,
//   which reserves their space on the disk; a save that fails or is dropped
//   before Finish cuts them off again and leaves the old file whole, its
//   times put back where the program may set them. Another process's lock is
//   waited for in short slices, asking the stop check between them.
// - A new name is linked to the unnamed temporary only in Finish, so that a
//   killed process leaves nothing under any name; a name that exists is
//   replaced through a named temporary (".BASE.XXXXXX", from Prepare until
//   the rename in Finish).

// What a save asks between the slices of a wait (a stream that takes no
// more bytes, another process's lock, a socket's full queue): a program sets
// a check that throws to abandon the save, which is then dropped like a
// failed one. Never asked while Finish or CommitSaves puts bytes in place.
using TSaveStopCheck = void (*)();
// Sets the check of every save in the process (nullptr: none); returns the
// one it replaces.
TSaveStopCheck SetSaveStopCheck(TSaveStopCheck check);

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
  Replace,     // a temporary in the same folder is renamed over the name
  Rewrite,     // the existing regular file is rewritten in place
  Stream,      // a device, FIFO or socket is written to
  Descriptor,  // one of the program's own open descriptors is written to
};

// One save under way. Raises ESaveCreateError when the name cannot be
// saved to, ESaveWriteError when writing fails; before Finish either way
// leaves the file as it was (a stream or descriptor keeps what it got) and
// no temporary remains.
class TFileSave {
 public:
  // Resolves the name and opens what the bytes will go to.
  explicit TFileSave(const std::string& name);
  // A save through the program's own open descriptor fd (not taken over: it
  // is duplicated), named name in messages.
  TFileSave(int fd, const std::string& name);
  // A save that was not finished is dropped: the name keeps what it held.
  ~TFileSave();
  TFileSave(const TFileSave&) = delete;
  TFileSave& operator=(const TFileSave&) = delete;

  // Adds bytes; they are buffered, so small writes are cheap.
  void Write(std::span<const std::uint8_t> bytes);
  // Writes out everything and, for a temporary, flushes it to the disk:
  // the part of Prepare that touches no name, so that several saves can do
  // it at once on threads of their own. A Prepare with nothing written since
  // does not flush again.
  void Sync();
  // Writes out everything and flushes it to the disk; the name still holds
  // what it held. The step that can fail for want of space or names.
  void Prepare();
  // Puts what was prepared under the name: a new name's link, a rename, or
  // the in-place copy.
  // syncFolder: also flush the folder's new entry to the disk (a batch does
  // it once at its end, SyncFolder).
  void Finish(bool syncFolder = true);
  // Prepare, then Finish.
  void Commit();

  const std::string& Name() const { return name_; }
  TSaveWay Way() const { return way_; }
  // The folder of the name after links, where a rename puts its entry.
  std::string Folder() const;

 private:
  void Open();
  void OpenFolder();
  bool OpenTemporary(mode_t mode);
  bool TakeOver(const struct stat& old, int oldFd);
  void OpenStream(mode_t kind);
  void NoteStream();
  void OpenRewrite();
  void Stage(std::span<const std::uint8_t> bytes);
  void LinkUnder(const std::string& name);
  void Flush();
  void FinishReplace(bool syncFolder);
  void FinishRewrite();
  void Discard() noexcept;
  [[noreturn]] void FailCreate(int reason) const;

  std::string name_;  // as given, for the messages
  std::string path_;  // where the bytes go, links resolved
  std::string base_;  // the last part of path_
  TSaveWay way_ = TSaveWay::Replace;
  int folder_ = -1;           // the folder of path_ (O_PATH), for the temporary and the rename
  int fd_ = -1;               // the temporary, the target, or the duplicated descriptor
  int unnamedPath_ = -1;      // the prepared unnamed temporary (O_PATH), for its link
  bool unnamed_ = false;      // the temporary has no name yet
  bool fresh_ = false;        // the name did not exist when the save was opened
  bool stream_ = false;       // fd_ may block: written in slices
  bool socket_ = false;       // fd_ is a socket: sent without waiting
  std::string temporary_;     // the temporary's name in the folder once it has one
  off_t oldSize_ = 0;         // an in-place rewrite: the old file's length
  timespec oldTimes_[2]{};    // an in-place rewrite: the old file's access and modification times
  bool touched_ = false;      // an in-place rewrite: bytes went after the old end
  bool readable_ = true;      // an in-place rewrite: the new bytes can be read back from the tail
  bool overwriting_ = false;  // an in-place rewrite: the old bytes are being overwritten
  std::vector<std::uint8_t> held_;  // an unreadable rewrite's bytes until Finish
  std::size_t staged_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool synced_ = false;  // the temporary is on the disk as far as it was written
  bool prepared_ = false;
  bool done_ = false;
};

// Commits several saves as one: every one is prepared first (a failure
// there changes nothing), then the in-place ones, which can fail part way,
// are finished, then the renames. SIGINT, SIGTERM and SIGHUP wait until the
// last rename is done. syncFolders: as for Finish.
void CommitSaves(std::span<TFileSave* const> saves, bool syncFolders = true);

// Flushes a folder's entries to the disk; a failure is not reported, the
// files being in place whatever it says.
void SyncFolder(const std::string& folder);

// What a name leads to, for telling whether two names are one file: device
// and inode where it exists, else its folder's with the base name; nullopt
// where the name leads nowhere (a missing folder, a loop of links).
std::optional<std::string> SaveTargetIdentity(const std::string& name);
// The same for one of the program's open descriptors.
std::optional<std::string> DescriptorIdentity(int fd);

// Whether two names lead to the same file, through links and spellings, or
// to the same new name in one folder. Two names that lead nowhere are not
// the same.
bool SameSaveTarget(const std::string& a, const std::string& b);

// One save of bytes under name.
void WriteFile(const std::string& name, std::span<const std::uint8_t> bytes);

// The system calls a save makes, replaceable to inject faults.
using TWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
using TCloseFunction = std::function<int(int fd)>;
using TSyncFunction = std::function<int(int fd)>;
using TListAttributesFunction = std::function<ssize_t(int fd, char* list, std::size_t size)>;
struct TSaveCalls {
  TWriteFunction write;           // write(2) to the temporary or the target
  TCloseFunction close;           // close(2) of the temporary or the target
  bool namedTemporaries = false;  // as on a file system without O_TMPFILE
  TSyncFunction fsync = {};       // fsync(2) of the temporary or the target
  // The six characters that end a temporary's name (".BASE.XXXXXX"), one
  // call for each name tried.
  std::function<std::string()> temporarySuffix = {};
  // flistxattr(2) of the file being replaced.
  TListAttributesFunction listAttributes = {};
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
