#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixSocket.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// More than any pipe or socket buffer takes from a writer.
const std::string kBig(4 << 20, 'n');
const std::string kOld = "the old picture";

// The stop check the tests set: it throws once g_stop is set.
std::atomic<bool> g_stop{false};
struct TStopped {};
void StopCheck() {
  if (g_stop.load()) throw TStopped{};
}

int Connected(const std::string& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return s;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class SaveWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stop.store(false);
    previous_ = SetSaveStopCheck(StopCheck);
  }
  void TearDown() override { SetSaveStopCheck(previous_); }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  TempFolder folder_{"soramika-wait"};
  TSaveStopCheck previous_ = nullptr;
};

}  // namespace

// A save held up by what it writes to (a reader that never reads: a pipe by
// its /proc name or by number, a FIFO, a socket whose peer has accepted it
// or whose queue of connections is full) or by another open file's lock on
// a file of two links is abandoned at the next slice once the stop check
// throws: nothing is left, the locked file keeps its bytes and times. What
// holds the save up goes away 3 s after the stop, so that a save that does
// not ask ends the test instead of hanging it.
TEST_F(SaveWaitTest, AWaitingSaveEndsAtTheStopCheck) {
  enum Stall {
    PipeByName,
    PipeByNumber,
    Fifo,
    Terminal,
    TerminalByNumber,
    Socket,
    FullQueue,
    Lock
  };
  const std::pair<Stall, const char*> stalls[] = {{PipeByName, "pipe by /proc name"},
                                                  {PipeByNumber, "pipe by number"},
                                                  {Fifo, "FIFO"},
                                                  {Terminal, "terminal"},
                                                  {TerminalByNumber, "terminal by number"},
                                                  {Socket, "socket"},
                                                  {FullQueue, "socket with a full queue"},
                                                  {Lock, "lock"}};
  for (const auto& [stall, what] : stalls) {
    SCOPED_TRACE(what);
    for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
    g_stop.store(false);
    std::vector<int> holders;  // what holds the save up
    std::string name;
    int byNumber = -1;
    std::vector<std::string> entries;
    const timespec oldTime{1000000000, 123456789};
    switch (stall) {
      case PipeByName:
      case PipeByNumber: {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        holders = {ends[0], ends[1]};
        name = "/proc/self/fd/" + std::to_string(ends[1]);
        if (stall == PipeByNumber) byNumber = ends[1];
        break;
      }
      case Fifo:
        ASSERT_EQ(::mkfifo(Path("f").c_str(), 0600), 0);
        holders = {::open(Path("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
        name = Path("f");
        entries = {"f"};
        break;
      case Terminal:
      case TerminalByNumber: {
        // A pseudo-terminal whose other side never reads.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        holders = {master};
        name = ::ptsname(master);
        if (stall == TerminalByNumber) {
          byNumber = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
          holders.push_back(byNumber);
        }
        break;
      }
      case Socket:
        // The save's connection waits to be accepted, and is never read.
        holders = {BoundUnixSocket(Path("s"), 1)};
        name = Path("s");
        entries = {"s"};
        break;
      case FullQueue: {
        const int listener = BoundUnixSocket(Path("s"), 0);
        holders = {listener, Connected(Path("s"))};
        name = Path("s");
        entries = {"s"};
        break;
      }
      case Lock: {
        TempFolder::Write(Path("a.bmp"), kOld);
        fs::create_hard_link(Path("a.bmp"), Path("b.bmp"));
        const timespec times[2] = {oldTime, oldTime};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("a.bmp").c_str(), times, 0), 0);
        const int other = ::open(Path("a.bmp").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        holders = {other};
        name = Path("a.bmp");
        entries = {"a.bmp", "b.bmp"};
        break;
      }
    }
    std::promise<void> ended;
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&, future = ended.get_future()] {
      std::this_thread::sleep_for(150ms);
      stopped = std::chrono::steady_clock::now();
      g_stop.store(true);
      if (future.wait_for(3s) == std::future_status::timeout)
        for (const int fd : holders) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    std::string outcome = "saved";
    try {
      std::optional<TFileSave> save;
      if (byNumber >= 0)
        save.emplace(byNumber, "pipe");
      else
        save.emplace(name);
      save->Write(Bytes(kBig));
      save->Commit();
    } catch (const TStopped&) {
      outcome = "stopped";
    } catch (const std::exception& e) {
      outcome = e.what();
    }
    const auto end = std::chrono::steady_clock::now();
    ended.set_value();
    stopper.join();
    EXPECT_EQ(outcome, "stopped");
    EXPECT_GE(end - start, 150ms);  // it did wait
    EXPECT_LT(end - stopped, 1s);
    EXPECT_EQ(folder_.Entries(), entries);
    if (stall == Lock) {
      struct stat st {};
      ASSERT_EQ(::stat(Path("a.bmp").c_str(), &st), 0);
      EXPECT_TRUE(SameTime(st.st_mtim, oldTime)) << st.st_mtim.tv_sec;
      EXPECT_EQ(TempFolder::Read(Path("a.bmp")), kOld);
    }
    for (const int fd : holders) ::close(fd);
  }
}

// A save dropped after its new bytes went after the old end of a file
// rewritten in place leaves the file as it was, its times too.
TEST_F(SaveWaitTest, ADroppedRewriteKeepsTheFileAndItsTimes) {
  TempFolder::Write(Path("a.bmp"), kOld);
  fs::create_hard_link(Path("a.bmp"), Path("b.bmp"));
  const timespec oldTime{1000000000, 5000};
  const timespec times[2] = {oldTime, oldTime};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("a.bmp").c_str(), times, 0), 0);
  {
    TFileSave save(Path("a.bmp"));
    ASSERT_EQ(save.Way(), TSaveWay::Rewrite);
    save.Write(Bytes(kBig));
    save.Sync();
    struct stat during {};
    ASSERT_EQ(::stat(Path("a.bmp").c_str(), &during), 0);
    EXPECT_EQ(static_cast<std::size_t>(during.st_size), kOld.size() + kBig.size());
  }
  struct stat st {};
  ASSERT_EQ(::stat(Path("a.bmp").c_str(), &st), 0);
  EXPECT_TRUE(SameTime(st.st_mtim, oldTime)) << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
  EXPECT_TRUE(SameTime(st.st_atim, oldTime)) << st.st_atim.tv_sec << "." << st.st_atim.tv_nsec;
  EXPECT_EQ(TempFolder::Read(Path("a.bmp")), kOld);
}

// A new name appears only when the save is finished: after Prepare the
// folder holds nothing new, not even a hidden temporary, so that a process
// killed before leaves nothing. A name that exists is replaced through a
// temporary of its own. A name that comes to exist meanwhile is replaced.
TEST_F(SaveWaitTest, ANewNameIsLinkedOnlyWhenTheSaveIsFinished) {
  struct Case {
    const char* what;
    bool exists, appears;
    std::size_t prepared;  // entries once prepared
  };
  const Case cases[] = {{"new name", false, false, 0},
                        {"existing name", true, false, 2},
                        {"name made meanwhile", false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(folder_.Dir())) fs::remove_all(e.path());
    if (c.exists) TempFolder::Write(Path("p.bmp"), kOld);
    TFileSave save(Path("p.bmp"));
    save.Write(Bytes("new"));
    save.Prepare();
    if (c.appears) TempFolder::Write(Path("p.bmp"), kOld);
    EXPECT_EQ(folder_.Entries().size(), c.prepared);
    save.Finish();
    EXPECT_EQ(TempFolder::Read(Path("p.bmp")), "new");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"p.bmp"});
  }
}

// SIGTERM that comes while several saves are put in place waits until the
// last is: the process then ends by it with every file new. The signal is
// sent from the first in-place save's flush, with the default action.
TEST_F(SaveWaitTest, SigtermWaitsUntilCommitSavesHasPutEverySaveInPlace) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) TempFolder::Write(Path(name), kOld);
  fs::create_hard_link(Path("a.bmp"), Path("a2.bmp"));
  fs::create_hard_link(Path("b.bmp"), Path("b2.bmp"));
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    SetSaveStopCheck(nullptr);
    TScopedSaveCalls calls(TSaveCalls{{}, {}, false, [](int fd) {
                                        struct stat st {};
                                        if (::fstat(fd, &st) == 0 && st.st_nlink > 1)
                                          ::kill(::getpid(), SIGTERM);
                                        return ::fsync(fd);
                                      }});
    try {
      TFileSave a(Path("a.bmp")), b(Path("b.bmp")), c(Path("c.bmp"));
      TFileSave* const saves[] = {&a, &b, &c};
      for (TFileSave* save : saves) save->Write(Bytes("new"));
      CommitSaves(saves);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
    EXPECT_EQ(TempFolder::Read(Path(name)), "new") << name;
}
