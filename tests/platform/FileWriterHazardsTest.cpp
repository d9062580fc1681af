// The writer against what another user, a broken reader or a poor file
// system can put in its way: a link waiting at the temporary's name, a flush
// failing between two replaces, a pipe whose reader has gone, a descriptor
// that cannot be written, a file system without extended attributes, a file
// its owner may write but not read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FileWriter.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "the old picture";
const std::string kNew = std::string(100000, 'n') + " the new picture";

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class FileWriterHazardsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Clear() {
    for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
  }
  ino_t Inode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat(Path(name).c_str(), &st), 0) << name;
    return st.st_ino;
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat(Path(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }

  TempFolder folder_{"soramika-hazard"};
};

// The save of a child process, which exits with 0 when the save raised the
// write error for EPIPE and lived on, else with a code that says what
// happened instead.
int SavedByChild(const std::function<void()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);  // as a program starts, whatever ran us set
    int code = 2;
    try {
      save();
    } catch (const ESaveWriteError& e) {
      code = e.Reason() == EPIPE ? 0 : 3;
    } catch (...) {
      code = 4;
    }
    sigset_t pending, mask;
    sigpending(&pending);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (code == 0 && (sigismember(&pending, SIGPIPE) || sigismember(&mask, SIGPIPE))) code = 5;
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

// A name the temporary could get is already a link, planted by someone who
// may write the folder: it is never opened through, the file it points at
// keeps its bytes and mode, a dangling one creates nothing, and the link
// stays as it was. Its name is made predictable: the first name tried is
// the planted one, then others.
TEST_F(FileWriterHazardsTest, ALinkAtTheTemporarysNameIsLeftAlone) {
  for (const bool named : {true, false})
    for (const bool existing : {true, false})
      for (const char* to : {"victim", "missing"}) {
        SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " temporary, " +
                     (existing ? "replacing " : "new ") + "out.bmp, link to " + to);
        Clear();
        TempFolder::Write(Path("victim"), kOld);
        fs::permissions(Path("victim"), fs::perms(0640));
        if (existing) TempFolder::Write(Path("out.bmp"), kOld);
        fs::create_symlink(to, Path(".out.bmp.AAAAAA"));
        int tried = 0;
        {
          const TScopedSaveCalls calls(TSaveCalls{{}, {}, named, {}, [&] {
                                                    return tried++ == 0
                                                               ? "AAAAAA"
                                                               : "BBBBB" + std::to_string(tried);
                                                  }});
          WriteFile(Path("out.bmp"), Bytes(kNew));
        }
        EXPECT_EQ(TempFolder::Read(Path("victim")), kOld);
        EXPECT_EQ(Mode("victim"), 0640u);
        EXPECT_TRUE(fs::is_symlink(Path(".out.bmp.AAAAAA")));
        EXPECT_EQ(fs::read_symlink(Path(".out.bmp.AAAAAA")).string(), to);
        EXPECT_TRUE(TempFolder::Read(Path("out.bmp")) == kNew);
        EXPECT_FALSE(fs::is_symlink(Path("out.bmp")));
        EXPECT_EQ(folder_.Entries(),
                  (std::vector<std::string>{".out.bmp.AAAAAA", "out.bmp", "victim"}));
      }
}

// Two replaces committed as one, the second's flush failing: neither name
// changes, whichever temporary it is, named or not.
TEST_F(FileWriterHazardsTest, AFlushFailingInTheSecondOfTwoReplacesKeepsBothOld) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    Clear();
    TempFolder::Write(Path("a.bmp"), kOld);
    TempFolder::Write(Path("b.bmp"), kOld);
    int flushes = 0;
    {
      const TScopedSaveCalls calls(TSaveCalls{{}, {}, named, [&](int fd) {
                                                if (++flushes < 2) return ::fsync(fd);
                                                errno = EIO;
                                                return -1;
                                              }});
      TFileSave a(Path("a.bmp")), b(Path("b.bmp"));
      ASSERT_EQ(a.Way(), TSaveWay::Replace);
      ASSERT_EQ(b.Way(), TSaveWay::Replace);
      a.Write(Bytes(kNew));
      b.Write(Bytes(kNew));
      TFileSave* saves[] = {&a, &b};
      try {
        CommitSaves(saves);
        ADD_FAILURE() << "committed";
      } catch (const ESaveWriteError& e) {
        EXPECT_EQ(e.Reason(), EIO);
      }
    }
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(TempFolder::Read(Path("a.bmp")), kOld);
    EXPECT_EQ(TempFolder::Read(Path("b.bmp")), kOld);
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  }
}

// A descriptor save into a pipe whose reader has closed, by its number and
// by the names that lead to it: the write error, and the process lives on
// with SIGPIPE neither pending nor left blocked.
TEST_F(FileWriterHazardsTest, APipeWithoutItsReaderIsAWriteErrorForADescriptor) {
  const std::vector<std::pair<const char*, std::function<void(int fd)>>> ways = {
      {"by number",
       [](int fd) {
         TFileSave save(fd, "-");
         save.Write(Bytes(kNew));
         save.Commit();
       }},
      {"/proc/self/fd/N",
       [](int fd) { WriteFile("/proc/self/fd/" + std::to_string(fd), Bytes(kNew)); }},
      {"/dev/fd/N", [](int fd) { WriteFile("/dev/fd/" + std::to_string(fd), Bytes(kNew)); }},
  };
  for (const auto& [what, save] : ways) {
    SCOPED_TRACE(what);
    const int code = SavedByChild([&save] {
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(6);
      ::close(ends[0]);
      save(ends[1]);
    });
    EXPECT_EQ(code, 0) << (code > 128 ? strsignal(code - 128) : "");
  }
}

// A descriptor that may not be written is refused when the save is made,
// by number as by name; one that may is written.
TEST_F(FileWriterHazardsTest, AReadOnlyDescriptorIsRefusedAtOnce) {
  for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR})
    for (const bool byNumber : {true, false}) {
      SCOPED_TRACE(std::string(flags == O_RDONLY   ? "O_RDONLY"
                               : flags == O_WRONLY ? "O_WRONLY"
                                                   : "O_RDWR") +
                   (byNumber ? " by number" : " by name"));
      TempFolder::Write(Path("file"), kOld);
      const int fd = ::open(Path("file").c_str(), flags);
      ASSERT_GE(fd, 0);
      int reason = 0;
      try {
        std::optional<TFileSave> save;
        if (byNumber)
          save.emplace(fd, "-");
        else
          save.emplace("/proc/self/fd/" + std::to_string(fd));
        EXPECT_EQ(save->Way(), TSaveWay::Descriptor);
        save->Write(Bytes(kNew));
        save->Commit();
      } catch (const ESaveCreateError& e) {
        reason = e.Reason();
      } catch (const ESaveWriteError& e) {
        ADD_FAILURE() << "write error " << std::strerror(e.Reason());
      }
      ::close(fd);
      EXPECT_EQ(reason, flags == O_RDONLY ? EBADF : 0);
      EXPECT_TRUE(TempFolder::Read(Path("file")) == (flags == O_RDONLY ? kOld : kNew));
    }
}

// A file system without extended attributes has none to keep: the file is
// replaced. An attribute list that cannot be read for another reason is a
// reason to rewrite the file in place instead.
TEST_F(FileWriterHazardsTest, AFileSystemWithoutAttributesStillReplaces) {
  for (const int error : {ENOTSUP, EIO}) {
    SCOPED_TRACE(std::strerror(error));
    Clear();
    TempFolder::Write(Path("old.bmp"), kOld);
    fs::permissions(Path("old.bmp"), fs::perms(0604));
    const ino_t before = Inode("old.bmp");
    {
      const TScopedSaveCalls calls(
          TSaveCalls{{}, {}, false, {}, {}, [error](int, char*, std::size_t) -> ssize_t {
                       errno = error;
                       return -1;
                     }});
      TFileSave save(Path("old.bmp"));
      EXPECT_EQ(save.Way(), error == ENOTSUP ? TSaveWay::Replace : TSaveWay::Rewrite);
      save.Write(Bytes(kNew));
      save.Commit();
    }
    EXPECT_EQ(Inode("old.bmp") == before, error != ENOTSUP);
    EXPECT_TRUE(TempFolder::Read(Path("old.bmp")) == kNew);
    EXPECT_EQ(Mode("old.bmp"), 0604u);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"old.bmp"});
  }
}

// A file with two names that its owner may write but not read (0200): it is
// rewritten in place, both names show the new bytes, shorter or longer than
// the old, and the mode stays. (Root reads it anyway; an ordinary user's
// save keeps the new bytes in memory until they go over the old.)
TEST_F(FileWriterHazardsTest, AnUnreadableFileWithTwoNamesIsRewritten) {
  const std::string longOld(300000, 'o');
  for (const std::string& old : {kOld, longOld}) {
    SCOPED_TRACE(old.size());
    Clear();
    TempFolder::Write(Path("a.bmp"), old);
    fs::create_hard_link(Path("a.bmp"), Path("b.bmp"));
    fs::permissions(Path("a.bmp"), fs::perms::owner_write);
    {
      TFileSave save(Path("a.bmp"));
      EXPECT_EQ(save.Way(), TSaveWay::Rewrite);
      save.Write(Bytes(kNew));
      save.Commit();
    }
    EXPECT_EQ(Mode("a.bmp"), 0200u);
    EXPECT_EQ(Inode("a.bmp"), Inode("b.bmp"));
    fs::permissions(Path("a.bmp"), fs::perms::owner_read, fs::perm_options::add);
    EXPECT_TRUE(TempFolder::Read(Path("a.bmp")) == kNew);
    EXPECT_TRUE(TempFolder::Read(Path("b.bmp")) == kNew);
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  }
}

namespace {

volatile sig_atomic_t g_stopped = 0;
void NoteStop(int) { g_stopped = 1; }

}  // namespace

// A stop signal that comes while several saves are put in place waits until
// the last of them is: here it comes while a rewrite in place is flushed,
// before the other save's rename.
TEST_F(FileWriterHazardsTest, AStopSignalWaitsUntilTheLastSaveIsInPlace) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Clear();
    TempFolder::Write(Path("replaced.bmp"), kOld);
    TempFolder::Write(Path("linked.bmp"), kOld);
    fs::create_hard_link(Path("linked.bmp"), Path("other.bmp"));
    struct stat linked {};
    ASSERT_EQ(::stat(Path("linked.bmp").c_str(), &linked), 0);
    struct sigaction note {
    }, previous{};
    note.sa_handler = NoteStop;
    sigemptyset(&note.sa_mask);
    ASSERT_EQ(::sigaction(signal, &note, &previous), 0);
    g_stopped = 0;
    bool raised = false, heldThen = false;
    {
      const TScopedSaveCalls calls(TSaveCalls{{}, {}, false, [&](int fd) {
                                                struct stat st {};
                                                if (::fstat(fd, &st) == 0 &&
                                                    st.st_ino == linked.st_ino && !raised) {
                                                  raised = true;
                                                  ::raise(signal);
                                                  heldThen = g_stopped == 0;
                                                }
                                                return ::fsync(fd);
                                              }});
      TFileSave rewrite(Path("linked.bmp")), replace(Path("replaced.bmp"));
      ASSERT_EQ(rewrite.Way(), TSaveWay::Rewrite);
      ASSERT_EQ(replace.Way(), TSaveWay::Replace);
      rewrite.Write(Bytes(kNew));
      replace.Write(Bytes(kNew));
      TFileSave* saves[] = {&rewrite, &replace};
      CommitSaves(saves);
    }
    const bool stoppedAfter = g_stopped == 1;
    ::sigaction(signal, &previous, nullptr);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(heldThen);
    EXPECT_TRUE(stoppedAfter);
    EXPECT_TRUE(TempFolder::Read(Path("replaced.bmp")) == kNew);
    EXPECT_TRUE(TempFolder::Read(Path("other.bmp")) == kNew);
  }
}
