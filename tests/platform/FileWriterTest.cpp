/*
 * Tests the save path behind WriteFile and TFileSave against each kind of name a save can meet:
 * new names, plain and hard-linked files, symbolic links and loops, FIFOs, sockets, devices,
 * descriptors reached through /proc or /dev/fd, and files of other owners. Most cases go through
 * RunCases. Each case builds the folder, optionally hands descriptors to a Drain reader, saves
 * kNew and checks the outcome and errno. It then checks every expected name's kind, contents, link
 * count and inode against a snapshot taken before the save. The remaining tests use TFileSave,
 * CommitSaves and TScopedSaveCalls directly to check order and flushing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Picture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixSocket.h"

namespace fs = std::filesystem;

namespace {

// A view over the string's own characters, nothing copied, so the string must outlive the span;
// Bytes("short") views a temporary that lives only to the end of the full expression holding the
// call.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// More than a pipe holds, so that a reader must drain it while it is written.
const std::string kNew = std::string(200000, 'n') + " the new picture";
// Fifteen bytes, so Describe prints it quoted in a failure message, while kNew (200016 bytes)
// prints only as its size.
const std::string kOld = "the old picture";

// Everything read from a descriptor until its end, by a thread of its own;
// a listening socket's first connection is read.
class Drain {
 public:
  // The thread starts in the initializer, so every member it touches must already be built; fd_
  // and got_ are declared before thread_ for that reason.
  explicit Drain(int fd)
      : fd_(fd), thread_([this] {
          int listening = 0;
          socklen_t size = sizeof listening;
          int from = fd_;
          // A listening socket cannot be read, so its first accepted connection is read instead;
          // any other descriptor, or one getsockopt rejects, is read as it is.
          if (::getsockopt(fd_, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
            from = ::accept(fd_, nullptr, nullptr);
          char chunk[4096];
          // Reads until end of file or an error, so the thread only ends once every writer of a
          // pipe or FIFO has closed its end.
          for (ssize_t n; (n = ::read(from, chunk, sizeof chunk)) > 0;) got_.append(chunk, n);
          // Only an accepted connection is closed here; the descriptor given to the constructor is
          // closed by Finish, after the join.
          if (from != fd_) ::close(from);
        }) {}
  ~Drain() { Finish(); }
  // Joins before closing, so the thread never reads a closed or reused descriptor; a second call,
  // including the one from the destructor, skips both steps and returns the same text.
  const std::string& Finish() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    return got_;
  }

 private:
  int fd_;
  std::string got_;
  // Declared last so that fd_ and got_ are initialized before the thread that uses them starts.
  std::thread thread_;
};

enum class Kind { File, Folder, Link, Fifo, Socket, CharDevice };
enum class Outcome { Saved, CreateError, WriteError };

// One name in the folder after the save: its kind, what it holds (a file's
// bytes, a link's text, a device's numbers), its link count, and whether it
// is still the entry it was before the save.
struct Entry {
  std::string name;
  Kind kind;
  std::string holds;
  // Defaults fit a plain file the save made or kept: one link, and the same inode if the name
  // existed before.
  nlink_t links = 1;
  // Checked only for names that existed before the save; false means the name now points to a new
  // inode, as a replacing save leaves it.
  bool sameEntry = true;
};

// One RunCases scenario; the initializer lists in the tests fill the fields in this order.
struct Case {
  const char* what;
  // Fills openFds: element 0, if not negative, is drained as the reader and its text compared with
  // read; every later element is closed after the save.
  std::function<void(const TempFolder&, std::vector<int>& openFds)> setUp;
  std::string save;  // the name saved to
  Outcome outcome;
  int reason;  // errno of a failure
  std::vector<Entry> after;
  std::string read = {};  // what the reader of the first descriptor set up got
};

// The descriptor moved to a fixed number, so that a link to it has a fixed text.
int MoveTo(int fd, int number) {
  ::dup2(fd, number);
  ::close(fd);
  // The original descriptor is closed, so afterwards the open file is reached only through the
  // fixed number, as the /proc/self/fd/N link texts in the cases expect.
  return number;
}

class FileWriterTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Short strings are shown quoted and long ones as their length, so a failure on kNew prints
  // "200016 bytes" rather than 200016 characters.
  static std::string Describe(const std::string& s) {
    return s.size() < 64 ? "\"" + s + "\"" : std::to_string(s.size()) + " bytes";
  }

  // Sets up each case in an empty folder, saves, and compares the folder
  // with what the case says, name by name and nothing more.
  void RunCases(const std::vector<Case>& cases) {
    // Cases share one folder and run in order; each starts from an emptied folder.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A previous case may have left the folder read-only, which would stop the removal below.
      fs::permissions(folder_.Dir(), fs::perms::owner_all, fs::perm_options::add);
      for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
      std::vector<int> fds;
      c.setUp(folder_, fds);
      std::optional<Drain> reader;
      // The reader must start before the save, or a write to a FIFO or socket with no one draining
      // it would fill the buffer and block.
      if (!fds.empty() && fds[0] >= 0) reader.emplace(fds[0]);
      std::map<std::string, ino_t> before;
      // Records the inode of every name, walking into subfolders with names like "sub/real.bmp",
      // so that nested entries in the expected list can be checked for sameEntry too.
      const std::function<void(const std::string&)> note = [&](const std::string& name) {
        struct stat st {};
        ::lstat(Path(name).c_str(), &st);
        before[name] = st.st_ino;
        if (S_ISDIR(st.st_mode))
          for (const auto& e : fs::directory_iterator(Path(name)))
            note(name + "/" + e.path().filename().string());
      };
      for (const std::string& name : folder_.Entries()) note(name);

      Outcome outcome = Outcome::Saved;
      int reason = 0;
      // A save that returns counts as Saved; only the two save error types are caught, so any
      // other exception fails the test.
      try {
        WriteFile(Path(c.save), Bytes(kNew));
      } catch (const ESaveCreateError& e) {
        outcome = Outcome::CreateError;
        reason = e.Reason();
        // The create error's message is built from the full path exactly as it was given to
        // WriteFile.
        EXPECT_EQ(e.Message(), "ファイル " + Path(c.save) + " を作成できません");
      } catch (const ESaveWriteError& e) {
        outcome = Outcome::WriteError;
        reason = e.Reason();
      }
      // Closing the test's own write ends, such as the FIFO's second opener or the fixed-number
      // descriptors, lets the reader meet end of file so Finish can return.
      for (std::size_t i = 1; i < fds.size(); ++i) ::close(fds[i]);
      // A case with no reader expects empty text, since read defaults to empty.
      EXPECT_EQ(Describe(reader ? reader->Finish() : std::string()), Describe(c.read));
      EXPECT_EQ(outcome, c.outcome);
      EXPECT_EQ(reason, c.reason) << std::strerror(reason);

      std::vector<std::string> names;
      for (const Entry& e : c.after) {
        // Only top-level names are collected, since the final comparison is against the folder's
        // top-level entries.
        if (e.name.find('/') == std::string::npos) names.push_back(e.name);
        SCOPED_TRACE(e.name);
        struct stat st {};
        // lstat, not stat, so a link is examined as the link itself and not as what it names.
        ASSERT_EQ(::lstat(Path(e.name).c_str(), &st), 0);
        std::string holds;
        switch (e.kind) {
          case Kind::File:
            EXPECT_TRUE(S_ISREG(st.st_mode));
            holds = TempFolder::Read(Path(e.name));
            break;
          case Kind::Folder:
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            break;
          case Kind::Link:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            holds = fs::read_symlink(Path(e.name)).string();
            break;
          case Kind::Fifo:
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            break;
          case Kind::Socket:
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            break;
          case Kind::CharDevice:
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            // A device's contents are its major and minor numbers, written as "1,3".
            holds = std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
            break;
        }
        EXPECT_EQ(Describe(holds), Describe(e.holds));
        // Describe compares long strings only by length, so the exact comparison catches
        // equal-sized but different bytes.
        EXPECT_TRUE(holds == e.holds);
        // A folder's link count grows with its subfolders, so it is not checked.
        if (e.kind != Kind::Folder) {
          EXPECT_EQ(st.st_nlink, e.links);
        }
        if (before.count(e.name)) {
          EXPECT_EQ(st.st_ino == before[e.name], e.sameEntry);
        }
      }
      std::sort(names.begin(), names.end());
      // The sorted expected names must match the folder's entries exactly, so a leftover temporary
      // or an extra file fails the case.
      EXPECT_EQ(folder_.Entries(), names);
    }
    // Leaves the folder writable so TempFolder can remove it after a case that made it read-only.
    fs::permissions(folder_.Dir(), fs::perms::owner_all, fs::perm_options::add);
  }

  TempFolder folder_{"soramika-fw"};
};

// Writes kOld under the name, so a case can tell whether the save reached it.
void Old(const TempFolder& f, const std::string& name) { TempFolder::Write(f.Path(name), kOld); }
// The link text is to as given, resolved relative to the link's own folder when relative.
void Link(const TempFolder& f, const std::string& to, const std::string& name) {
  fs::create_symlink(to, f.Path(name));
}

}  // namespace

TEST_F(FileWriterTest, EachKindOfNameKeepsWhatItIs) {
  RunCases({
      {"a new name: a new file",
       [](const TempFolder&, auto&) {},
       "new.bmp",
       Outcome::Saved,
       0,
       {{"new.bmp", Kind::File, kNew}}},
      {"a file with one link: replaced by the new file",
       [](const TempFolder& f, auto&) { Old(f, "old.bmp"); },
       "old.bmp",
       Outcome::Saved,
       0,
       {{"old.bmp", Kind::File, kNew, 1, false}}},
      {"a link: the file it names is saved, the link stays",
       [](const TempFolder& f, auto&) {
         // The link is made after its target; link.bmp still holds "real.bmp" after the save while
         // real.bmp gets a new inode.
         Old(f, "real.bmp");
         Link(f, "real.bmp", "link.bmp");
       },
       "link.bmp",
       Outcome::Saved,
       0,
       {{"link.bmp", Kind::Link, "real.bmp"}, {"real.bmp", Kind::File, kNew, 1, false}}},
      {"a link to a link in another folder",
       [](const TempFolder& f, auto&) {
         // The inner link's text "real.bmp" resolves inside sub, not in the test folder.
         fs::create_directory(f.Path("sub"));
         Old(f, "sub/real.bmp");
         Link(f, "real.bmp", "sub/inner");
         Link(f, "sub/inner", "outer");
       },
       "outer",
       Outcome::Saved,
       0,
       {{"outer", Kind::Link, "sub/inner"},
        {"sub", Kind::Folder, ""},
        {"sub/inner", Kind::Link, "real.bmp"},
        {"sub/real.bmp", Kind::File, kNew, 1, false}}},
      {"a dangling link: the file it names is created",
       [](const TempFolder& f, auto&) { Link(f, "made.bmp", "dangling"); },
       "dangling",
       Outcome::Saved,
       0,
       {{"dangling", Kind::Link, "made.bmp"}, {"made.bmp", Kind::File, kNew}}},
      {"a dangling link into a missing folder",
       [](const TempFolder& f, auto&) { Link(f, "missing/made.bmp", "dangling"); },
       "dangling",
       Outcome::CreateError,
       ENOENT,
       {{"dangling", Kind::Link, "missing/made.bmp"}}},
      {"a link loop",
       [](const TempFolder& f, auto&) {
         // Each link names the other, so following either never ends and the save must fail with
         // ELOOP, leaving both links untouched.
         Link(f, "b", "a");
         Link(f, "a", "b");
       },
       "a",
       Outcome::CreateError,
       ELOOP,
       {{"a", Kind::Link, "b"}, {"b", Kind::Link, "a"}}},
      {"a FIFO with a reader: written to, never replaced",
       [](const TempFolder& f, std::vector<int>& fds) {
         ::mkfifo(f.Path("fifo").c_str(), 0644);
         // Opening for reading without O_NONBLOCK would wait for a writer; the flag is cleared at
         // once so the reader's reads block as usual.
         const int r = ::open(f.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
         ::fcntl(r, F_SETFL, 0);
         // A writer of the test's own until after the save, so that the
         // reader does not meet the end before the save's writer comes.
         fds = {r, ::open(f.Path("fifo").c_str(), O_WRONLY)};
       },
       "fifo",
       Outcome::Saved,
       0,
       {{"fifo", Kind::Fifo, ""}},
       kNew},
      {"a FIFO without a reader: refused at once",
       [](const TempFolder& f, auto&) { ::mkfifo(f.Path("fifo").c_str(), 0644); },
       "fifo",
       Outcome::CreateError,
       ENXIO,
       {{"fifo", Kind::Fifo, ""}}},
      {"a socket with a listener: written to, never replaced",
       [](const TempFolder& f, std::vector<int>& fds) {
         // A listening socket at the name; Drain accepts the save's connection and reads what it
         // sends.
         const int s = BoundUnixSocket(f.Path("sock"));
         ASSERT_EQ(::listen(s, 1), 0);
         fds.push_back(s);
       },
       "sock",
       Outcome::Saved,
       0,
       {{"sock", Kind::Socket, ""}},
       kNew},
      {"a socket nobody listens on",
       [](const TempFolder& f, std::vector<int>& fds) {
         // Element 0 is -1 so no reader starts; the bound socket in element 1 stays open until
         // after the save, so the name exists but refuses connections.
         fds = {-1, BoundUnixSocket(f.Path("sock"))};
       },
       "sock",
       Outcome::CreateError,
       ECONNREFUSED,
       {{"sock", Kind::Socket, ""}}},
      {"a file with two links: rewritten in place, both names hold the new bytes",
       [](const TempFolder& f, auto&) {
         // Two names for one inode, so replacing either name would split them; the case expects
         // both names to keep their inode and hold kNew.
         Old(f, "a.bmp");
         fs::create_hard_link(f.Path("a.bmp"), f.Path("b.bmp"));
       },
       "a.bmp",
       Outcome::Saved,
       0,
       {{"a.bmp", Kind::File, kNew, 2, true}, {"b.bmp", Kind::File, kNew, 2, true}}},
      {"a link into /proc to a pipe, as /dev/stdout is: written to",
       [](const TempFolder& f, std::vector<int>& fds) {
         int ends[2];
         ASSERT_EQ(::pipe(ends), 0);
         // The pipe's read end is drained as the reader; the write end is moved to 901 so the link
         // text "/proc/self/fd/901" names it.
         fds = {ends[0], MoveTo(ends[1], 901)};
         Link(f, "/proc/self/fd/901", "stdout");
       },
       "stdout",
       Outcome::Saved,
       0,
       {{"stdout", Kind::Link, "/proc/self/fd/901"}},
       kNew},
      {"a link into /proc to a descriptor of our own on a file: written through it",
       [](const TempFolder& f, std::vector<int>& fds) {
         Old(f, "shell.out");
         // No reader; the file's descriptor at 902 is written through from offset 0, so shell.out
         // keeps its inode and ends up as kNew, since kNew is longer than kOld.
         fds = {-1, MoveTo(::open(f.Path("shell.out").c_str(), O_WRONLY), 902)};
         Link(f, "/proc/self/fd/902", "stdout");
       },
       "stdout",
       Outcome::Saved,
       0,
       {{"stdout", Kind::Link, "/proc/self/fd/902"}, {"shell.out", Kind::File, kNew, 1, true}}},
      {"a folder",
       [](const TempFolder& f, auto&) { fs::create_directory(f.Path("dir")); },
       "dir",
       Outcome::CreateError,
       EISDIR,
       {{"dir", Kind::Folder, ""}}},
  });
}

// A descriptor of our own is written through as `cat > /dev/stdout` writes:
// at its offset, after what an appending descriptor's file holds, never
// truncating what lies beyond.
TEST_F(FileWriterTest, OwnDescriptorsAreWrittenAtTheirOffset) {
  // Longer than kNew, so a write at an offset leaves a tail of old bytes to check.
  const std::string longOld(300000, 'o');
  // Opens and seeks to at, so the descriptor's file position is where the save must write.
  const auto open = [](const TempFolder& f, const char* name, int flags, off_t at) {
    const int fd = ::open(f.Path(name).c_str(), flags);
    ::lseek(fd, at, SEEK_SET);
    return fd;
  };
  RunCases({
      {"an appending descriptor: after the old bytes",
       [&](const TempFolder& f, std::vector<int>& fds) {
         Old(f, "log.txt");
         fds = {-1, MoveTo(open(f, "log.txt", O_WRONLY | O_APPEND, 0), 903)};
         Link(f, "/proc/self/fd/903", "stdout");
       },
       "stdout",
       Outcome::Saved,
       0,
       {{"stdout", Kind::Link, "/proc/self/fd/903"},
        {"log.txt", Kind::File, kOld + kNew, 1, true}}},
      {"a descriptor at an offset: from there on, the rest kept",
       [&](const TempFolder& f, std::vector<int>& fds) {
         TempFolder::Write(f.Path("out.bin"), longOld);
         // Offset 4: the file becomes 4 old bytes, then the 200016 bytes of kNew, then old bytes
         // from 200020 to 300000, still 300000 bytes in all.
         fds = {-1, MoveTo(open(f, "out.bin", O_WRONLY, 4), 904)};
         Link(f, "/dev/fd/904", "fd");
       },
       "fd",
       Outcome::Saved,
       0,
       {{"fd", Kind::Link, "/dev/fd/904"},
        {"out.bin", Kind::File, longOld.substr(0, 4) + kNew + longOld.substr(4 + kNew.size()), 1,
         true}}},
      {"a descriptor open for reading only",
       [&](const TempFolder& f, std::vector<int>& fds) {
         Old(f, "in.txt");
         // A descriptor open only for reading cannot be written through, so the save fails at
         // creation with EBADF and in.txt keeps kOld.
         fds = {-1, MoveTo(open(f, "in.txt", O_RDONLY, 0), 905)};
         Link(f, "/proc/self/fd/905", "stdin");
       },
       "stdin",
       Outcome::CreateError,
       EBADF,
       {{"stdin", Kind::Link, "/proc/self/fd/905"}, {"in.txt", Kind::File, kOld}}},
  });
}

// The save of an own descriptor by its number, as the renderer's "-o -".
TEST_F(FileWriterTest, ADescriptorGivenByNumberIsWrittenThrough) {
  // Appending keeps the header: the save's bytes follow it and the trailer follows them.
  TempFolder::Write(Path("out"), "HEADER\n");
  const int fd = ::open(Path("out").c_str(), O_WRONLY | O_APPEND);
  {
    // A save given a descriptor and the name "-" takes the Descriptor way; ending its scope must
    // not close fd, as the write below checks.
    TFileSave save(fd, "-");
    EXPECT_EQ(save.Way(), TSaveWay::Descriptor);
    save.Write(Bytes(kNew));
    save.Commit();
  }
  EXPECT_EQ(::write(fd, "TRAILER\n", 8), 8);  // the descriptor stays open
  ::close(fd);
  EXPECT_TRUE(TempFolder::Read(Path("out")) == "HEADER\n" + kNew + "TRAILER\n");
}

// The kernel follows 40 links in a row; a save follows as many, and refuses
// the 41st as the kernel would.
TEST_F(FileWriterTest, AChainOfFortyLinksIsFollowedAndOfFortyOneRefused) {
  // Both lengths run in one emptied folder; only the chain differs.
  for (const int links : {40, 41}) {
    SCOPED_TRACE(links);
    for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
    Old(folder_, "real.bmp");
    std::string to = "real.bmp";
    for (int i = 1; i <= links; ++i) {
      const std::string name = "l" + std::to_string(i);
      Link(folder_, to, name);
      to = name;
    }
    // The kernel's own result for the chain is what the save is compared with, so the test holds
    // wherever the limit is reached the same way.
    const int kernel = ::open(Path(to).c_str(), O_RDONLY);
    const int kernelError = kernel < 0 ? errno : 0;
    if (kernel >= 0) ::close(kernel);
    int reason = 0;
    try {
      WriteFile(Path(to), Bytes(kNew));
    } catch (const ESaveCreateError& e) {
      reason = e.Reason();
    }
    // With 40 links, l40 is saved and real.bmp holds kNew; with 41, l41 fails with ELOOP and
    // real.bmp keeps kOld.
    EXPECT_EQ(reason, links == 40 ? 0 : ELOOP);
    EXPECT_EQ(reason, kernelError);
    EXPECT_EQ(TempFolder::Read(Path("real.bmp")) == kNew, links == 40);
  }
}

// An old file longer than the new bytes, rewritten in place: nothing of its
// tail stays. The file is flushed to the disk after its last write.
TEST_F(FileWriterTest, ARewriteInPlaceIsCutToTheNewLengthAndFlushed) {
  // The hard link makes the save a rewrite in place, so other.bmp shows whether the old
  // 300000-byte tail was cut.
  TempFolder::Write(Path("old.bmp"), std::string(300000, 'o'));
  fs::create_hard_link(Path("old.bmp"), Path("other.bmp"));
  std::vector<std::string> calls;
  // The third field chooses named temporaries; false here, as in the other tests that set it.
  TScopedSaveCalls record(TSaveCalls{[&](int fd, const void* data, std::size_t size) {
                                       calls.push_back("write");
                                       return ::write(fd, data, size);
                                     },
                                     [&](int fd) {
                                       calls.push_back("close");
                                       return ::close(fd);
                                     },
                                     false,
                                     [&](int fd) {
                                       calls.push_back("fsync");
                                       return ::fsync(fd);
                                     }});
  WriteFile(Path("old.bmp"), Bytes("short"));
  EXPECT_EQ(TempFolder::Read(Path("other.bmp")), "short");
  // At least one write before the fsync and close, which must come last and in that order.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"fsync", "close"}));
}

// The reader goes away before the bytes come: the write error, and the
// program lives on (no SIGPIPE). A stream gets the bytes as they are
// written, so the error comes from the write.
TEST_F(FileWriterTest, AReaderThatLeavesIsAWriteError) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  // Opened without waiting so the save's writer below finds a reader when it opens the FIFO.
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TFileSave save(Path("fifo"));
  EXPECT_EQ(save.Way(), TSaveWay::Stream);
  ::close(reader);
  try {
    save.Write(Bytes(kNew));
    save.Commit();
    FAIL();
  } catch (const ESaveWriteError& e) {
    EXPECT_EQ(e.Reason(), EPIPE);
  }
  sigset_t pending;
  // A SIGPIPE left pending would show the process had been signalled; the test expects none.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"fifo"});
}

TEST_F(FileWriterTest, NamesAnOrdinaryUserMayNotReplace) {
  // Root is not stopped by permission bits, so these refusals would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const auto readOnlyFolder = [](const TempFolder& f) {
    fs::permissions(f.Dir(), fs::perms::owner_read | fs::perms::owner_exec);
  };
  RunCases({
      {"a writable file in a folder we may not write: rewritten in place",
       [&](const TempFolder& f, auto&) {
         Old(f, "old.bmp");
         // The folder loses write permission after the file is made, so the file can be rewritten
         // but no name in the folder can be added, removed or replaced.
         readOnlyFolder(f);
       },
       "old.bmp",
       Outcome::Saved,
       0,
       {{"old.bmp", Kind::File, kNew, 1, true}}},
      {"a new name in a folder we may not write",
       [&](const TempFolder& f, auto&) {
         Old(f, "old.bmp");
         readOnlyFolder(f);
       },
       "new.bmp",
       Outcome::CreateError,
       EACCES,
       {{"old.bmp", Kind::File, kOld}}},
      {"a read-only file",
       [](const TempFolder& f, auto&) {
         Old(f, "old.bmp");
         // The folder stays writable; the save is still refused with EACCES and the file keeps
         // kOld.
         fs::permissions(f.Path("old.bmp"), fs::perms::owner_read);
       },
       "old.bmp",
       Outcome::CreateError,
       EACCES,
       {{"old.bmp", Kind::File, kOld}}},
  });
}

// Device nodes are made in the test's own folder, never taken from /dev.
TEST_F(FileWriterTest, DeviceNodesAreWrittenToAndStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  // A probe node tells whether this file system allows device nodes; RunCases empties the folder,
  // probe included, before each case.
  if (::mknod(Path("probe").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
  // Returns a setUp that makes a character device of major 1 and the given minor under the name.
  const auto node = [](const char* name, unsigned minor) {
    return [=](const TempFolder& f, auto&) {
      ASSERT_EQ(::mknod(f.Path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)), 0);
    };
  };
  RunCases({
      {"a device that takes everything (1,3)",
       node("null", 3),
       "null",
       Outcome::Saved,
       0,
       {{"null", Kind::CharDevice, "1,3"}}},
      {"a device that is always full (1,7)",
       node("full", 7),
       "full",
       Outcome::WriteError,
       ENOSPC,
       {{"full", Kind::CharDevice, "1,7"}}},
      {"a link to a device",
       [&](const TempFolder& f, auto& fds) {
         node("null", 3)(f, fds);
         Link(f, "null", "link");
       },
       "link",
       Outcome::Saved,
       0,
       {{"link", Kind::Link, "null"}, {"null", Kind::CharDevice, "1,3"}}},
  });
}

// Owner and group differ from each other and from ours; the umask would
// narrow the mode and fchown clears the set-group bit, so each must be given
// back after the owner.
TEST_F(FileWriterTest, AnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save over another user's file";
  struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  // A mask of 077 would leave a fresh file 0600, so any mode wider than that must have been set
  // back explicitly.
  const mode_t mask = ::umask(077);
  // Owner and group differ from the test's own; the modes include set-group and set-user bits,
  // which must also survive.
  for (const Owner& o : {Owner{65534, 12345, 0600}, Owner{65534, 12345, 0644},
                         Owner{65534, 65534, 02640}, Owner{0, 12345, 04755}}) {
    SCOPED_TRACE(std::to_string(o.uid) + ":" + std::to_string(o.gid) + " " +
                 std::to_string(o.mode));
    const std::string target = Path("theirs.bmp");
    TempFolder::Write(target, kOld);
    ASSERT_EQ(::chown(target.c_str(), o.uid, o.gid), 0);
    ASSERT_EQ(::chmod(target.c_str(), o.mode), 0);
    // Runs as root, so the save may replace the file, yet it must come out with the old owner,
    // group and mode.
    WriteFile(target, Bytes(kNew));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, o.uid);
    EXPECT_EQ(st.st_gid, o.gid);
    // Masked with 07777 so the set-user, set-group and sticky bits are compared along with the
    // permission bits.
    EXPECT_EQ(st.st_mode & 07777, o.mode);
    EXPECT_TRUE(TempFolder::Read(target) == kNew);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"theirs.bmp"});
  }
  ::umask(mask);
}

// An ordinary user (a child that gives up root) saves over root's file in a
// folder open to all: the owner cannot be kept, so the file is rewritten.
TEST_F(FileWriterTest, AnOwnerThatCannotBeKeptIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  const std::string target = Path("roots.bmp");
  TempFolder::Write(target, kOld);
  // World-writable, so the unprivileged child may write the file though it cannot change its
  // owner.
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  // The folder is open to all, so the child could also replace the name; the test expects it to
  // rewrite in place instead.
  fs::permissions(folder_.Dir(), fs::perms::all);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit code 2 marks failing to give up root and 1 a failed save; either fails the assertions
    // in the parent.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(2);
    try {
      WriteFile(target, Bytes(kNew));
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  // Same inode, still owned by root and still 0666: the bytes changed, not the entry.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_TRUE(TempFolder::Read(target) == kNew);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"roots.bmp"});
}

// Both with an unnamed temporary and with a named one, as on a file system
// without unnamed files.
TEST_F(FileWriterTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
    // Empty write and close members leave the ordinary calls in place; only the named-temporary
    // choice changes.
    const TScopedSaveCalls calls(TSaveCalls{{}, {}, named});
    // With umask 027, a new file made as 0666 comes out 0666 & ~027 = 0640.
    const mode_t mask = ::umask(027);
    WriteFile(Path("new.bmp"), Bytes("new"));
    ::umask(mask);
    // Longer than "new", so the check below also shows the old file was cut to the new length.
    TempFolder::Write(Path("old.bmp"), "old contents that are longer");
    ::chmod(Path("old.bmp").c_str(), 0604);
    WriteFile(Path("old.bmp"), Bytes("new"));
    // The replaced file keeps the 0604 it had instead of getting the new file's 0640.
    for (const auto& [name, mode] : {std::pair{"new.bmp", 0640u}, std::pair{"old.bmp", 0604u}}) {
      struct stat st {};
      ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << name;
      EXPECT_EQ(TempFolder::Read(Path(name)), "new");
    }
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"new.bmp", "old.bmp"}));
  }
}

TEST_F(FileWriterTest, ShortWritesAreContinued) {
  // Each write moves one byte whatever size was asked, so the save must loop until all 13 bytes
  // are written.
  TScopedWriteFunction oneByte(
      [](int fd, const void* data, std::size_t) { return ::write(fd, data, 1); });
  WriteFile(Path("a"), Bytes("several bytes"));
  EXPECT_EQ(TempFolder::Read(Path("a")), "several bytes");
}

TEST_F(FileWriterTest, NamesThatCannotBeCreatedRaiseTheCreateError) {
  fs::create_directory(Path("folder"));
  // A name in a missing folder, a folder, and an empty name; each must fail and leave nothing
  // behind.
  for (const std::string& name : {Path("missing/x.bmp"), Path("folder"), std::string()}) {
    try {
      WriteFile(name, Bytes("x"));
      FAIL() << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
    }
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"folder"});
}

// Nothing of the old bytes changes before Commit, and a save that is
// dropped leaves nothing.
TEST_F(FileWriterTest, ADroppedSaveChangesNothing) {
  TempFolder::Write(Path("old.bmp"), kOld);
  fs::create_hard_link(Path("old.bmp"), Path("link.bmp"));
  {
    // A new name takes the Replace way; the hard-linked old.bmp takes the Rewrite way.
    TFileSave replaced(Path("new.bmp"));
    TFileSave rewritten(Path("old.bmp"));
    EXPECT_EQ(replaced.Way(), TSaveWay::Replace);
    EXPECT_EQ(rewritten.Way(), TSaveWay::Rewrite);
    replaced.Write(Bytes(kNew));
    rewritten.Write(Bytes(kNew));
    // The rewrite's new bytes wait after the old end.
    EXPECT_EQ(TempFolder::Read(Path("old.bmp")).substr(0, kOld.size()), kOld);
  }
  // Dropping the rewrite cuts the file back to its old length, and dropping the replace leaves no
  // new.bmp and no temporary.
  EXPECT_EQ(TempFolder::Read(Path("old.bmp")), kOld);
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"link.bmp", "old.bmp"}));
}

// Sync flushes a temporary to the disk and touches no name, named
// temporaries too; Prepare after it flushes only what was written since.
TEST_F(FileWriterTest, SyncFlushesTheTemporaryAndLeavesTheNameAlone) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    int syncs = 0;
    // Counts fsync calls; write and close stay the ordinary ones.
    TScopedSaveCalls count(TSaveCalls{{}, {}, named, [&](int fd) {
                                        ++syncs;
                                        return ::fsync(fd);
                                      }});
    for (const bool more : {false, true}) {
      TempFolder::Write(Path("old.bmp"), kOld);
      syncs = 0;
      TFileSave save(Path("old.bmp"));
      save.Write(Bytes(kNew));
      save.Sync();
      EXPECT_EQ(syncs, 1);
      EXPECT_TRUE(TempFolder::Read(Path("old.bmp")) == kOld);
      const std::vector<std::string> entries = folder_.Entries();
      // A named temporary shows as a second entry until the commit; an unnamed one does not
      // appear.
      EXPECT_EQ(entries.size(), named ? 2u : 1u);
      if (more) save.Write(Bytes("!"));
      save.Commit();
      // Commit flushes again only when bytes were written after Sync: one flush without the "!"
      // and two with it.
      EXPECT_EQ(syncs, more ? 2 : 1);
      EXPECT_TRUE(TempFolder::Read(Path("old.bmp")) == kNew + (more ? "!" : ""));
      EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"old.bmp"});
    }
  }
}

// Several saves put in place as one: those that can fail part way (a rewrite
// in place, a stream) are finished before any rename, so that one failing
// there leaves every replaced file as it was, whichever order they come in.
// The fault is the rewrite's last flush, or the descriptor's close.
TEST_F(FileWriterTest, CommitSavesRenamesOnlyOnceTheInPlaceSavesAreFinished) {
  const std::string bytes = "the new picture";
  for (const bool descriptor : {false, true})
    for (const bool inPlaceFirst : {true, false}) {
      SCOPED_TRACE(std::string(descriptor ? "descriptor" : "rewrite") +
                   (inPlaceFirst ? " first" : " last"));
      for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
      // replaced.bmp is replaced by rename; linked.bmp has a second name, so its save is a rewrite
      // in place.
      TempFolder::Write(Path("replaced.bmp"), kOld);
      TempFolder::Write(Path("linked.bmp"), kOld);
      fs::create_hard_link(Path("linked.bmp"), Path("other.bmp"));
      int pipeEnds[2];
      ASSERT_EQ(::pipe(pipeEnds), 0);
      // Identifies the descriptor or file whose close or fsync is made to fail, by device and
      // inode.
      struct stat victim {};
      ASSERT_EQ(
          descriptor ? ::fstat(pipeEnds[1], &victim) : ::stat(Path("linked.bmp").c_str(), &victim),
          0);
      // Wraps close or fsync: the target is identified by fstat first, since after close the
      // descriptor is gone, then the real call runs, and only for the target is EIO reported.
      const auto failing = [victim](int (*call)(int)) {
        return [victim, call](int fd) {
          struct stat st {};
          const bool fails =
              ::fstat(fd, &st) == 0 && st.st_dev == victim.st_dev && st.st_ino == victim.st_ino;
          const int result = call(fd);
          if (!fails) return result;
          errno = EIO;
          return -1;
        };
      };
      {
        // The close and fsync of every save go through the wrapper, but only the target's fail.
        TScopedSaveCalls fault(TSaveCalls{{}, failing(::close), false, failing(::fsync)});
        std::optional<TFileSave> inPlace;
        if (descriptor)
          inPlace.emplace(pipeEnds[1], "pipe");
        else
          inPlace.emplace(Path("linked.bmp"));
        TFileSave replaced(Path("replaced.bmp"));
        ASSERT_EQ(inPlace->Way(), descriptor ? TSaveWay::Descriptor : TSaveWay::Rewrite);
        ASSERT_EQ(replaced.Way(), TSaveWay::Replace);
        inPlace->Write(Bytes(bytes));
        replaced.Write(Bytes(bytes));
        std::vector<TFileSave*> saves = {&*inPlace, &replaced};
        // Both orders are tried, so the in-place save is finished before any rename whether it is
        // passed first or last.
        if (!inPlaceFirst) std::swap(saves[0], saves[1]);
        try {
          CommitSaves(saves);
          ADD_FAILURE() << "committed";
        } catch (const ESaveWriteError& e) {
          EXPECT_EQ(e.Reason(), EIO);
        }
      }
      ::close(pipeEnds[0]);
      ::close(pipeEnds[1]);
      // The failing in-place save stopped the commit before replaced.bmp was renamed, and no
      // temporary is left.
      EXPECT_EQ(TempFolder::Read(Path("replaced.bmp")), kOld);
      EXPECT_EQ(folder_.Entries(),
                (std::vector<std::string>{"linked.bmp", "other.bmp", "replaced.bmp"}));
    }
}

TEST_F(FileWriterTest, SameTargetThroughLinksAndSpellings) {
  TempFolder::Write(Path("a.bmp"), kOld);
  fs::create_hard_link(Path("a.bmp"), Path("hard.bmp"));
  Link(folder_, "a.bmp", "soft.bmp");
  Link(folder_, "new.bmp", "dangling");
  fs::create_directory(Path("sub"));
  const std::string dir = folder_.Dir().string();
  // Hard link, symbolic link, a path through "..", a dangling link to the name itself, and a "./"
  // spelling all resolve to the same target.
  for (const auto& [a, b] : {std::pair{"a.bmp", "hard.bmp"},
                             {"a.bmp", "soft.bmp"},
                             {"a.bmp", "sub/../a.bmp"},
                             {"new.bmp", "dangling"},
                             {"new.bmp", "./new.bmp"}})
    EXPECT_TRUE(SameSaveTarget(dir + "/" + a, dir + "/" + b)) << a << " " << b;
  // Two names in a missing folder are never the same target, even when spelled identically.
  for (const auto& [a, b] : {std::pair{"a.bmp", "new.bmp"},
                             {"new.bmp", "sub/new.bmp"},
                             {"new.bmp", "other.bmp"},
                             {"missing1/x", "missing2/y"},
                             {"missing/x", "missing/x"}})
    EXPECT_FALSE(SameSaveTarget(dir + "/" + a, dir + "/" + b)) << a << " " << b;
}

TEST_F(FileWriterTest, AnEmptyPictureWritesNothing) {
  TPicture picture;
  // A picture with no bitmap saves nothing, not even an empty file.
  picture.SaveToFile(Path("empty.bmp"));
  EXPECT_TRUE(folder_.Entries().empty());
  picture.NewBitmap(640, 400);
  picture.SaveToFile(Path("name-without-extension"));
  // With a bitmap, the file is written even though the name has no extension.
  EXPECT_EQ(fs::file_size(Path("name-without-extension")), 768054u);
}
