#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/render/RenderCommand.h"
#include "tests/app/PictureDecoders.h"
#include "tests/app/RenderInMemory.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixSocket.h"

namespace fs = std::filesystem;

namespace {

// Stands for the picture's bytes among the parts of a file's expected content.
const std::string kPicture = "\x01picture\x01";

// The wait status as a shell shows it: the exit status, or 128 + the signal.
int ShellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A child runs with the stop signals as a shell in the foreground would give
// them, whatever the test itself was started with.
void DefaultStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    std::signal(s, SIG_DFL);
    sigaddset(&set, s);
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class RenderSavesTest : public ::testing::Test {
 protected:
  // Files made append-only or immutable lose those flags again, and the
  // mounts go, before the folder is removed.
  void TearDown() override {
    for (const std::string& path : flagged_) SetFlags(path, 0);
    for (const std::string& path : mounts_) ::umount2(path.c_str(), MNT_DETACH);
  }

  // In-process; "-o -" goes to a file of no name, read back into out_.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    std::string bytes;
    const int status = RunRenderInMemory(args, out_, err_, false, bytes);
    out_ << bytes;
    return status;
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }
  void Clear() {
    fs::remove_all(folder_.Dir());
    fs::create_directories(folder_.Dir());
  }

  // The file `-o file` writes for a seed and size.
  std::string Picture(const std::string& seed, const std::string& size = "64x40",
                      const std::string& extension = "bmp") {
    const std::string key = seed + " " + size + " " + extension;
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    const std::string name = refs_.Path("picture." + extension);
    EXPECT_EQ(Run({"--seed", seed, "--size", size, "-o", name}), 0) << err_.str();
    return pictures_[key] = TempFolder::Read(name);
  }

  // The parts one after another, kPicture standing for picture.
  static std::string Joined(const std::vector<std::string>& parts, const std::string& picture) {
    std::string all;
    for (const std::string& part : parts) all += part == kPicture ? picture : part;
    return all;
  }

  // The built program, which the tests run as another user may not reach.
  static bool ProgramReachable() { return ::access(SORAMIKA_RENDER, X_OK) == 0; }

  // A bash script run in the folder with the program as $R; its status as
  // the shell shows it.
  int Bash(const std::string& script) {
    const std::string all = "set -o pipefail; R=" + Quoted(SORAMIKA_RENDER) + "; " + script;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      DefaultStopSignals();
      if (::chdir(folder_.Dir().c_str()) != 0) ::_exit(126);
      ::execl("/bin/bash", "bash", "-c", all.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ShellStatus(status);
  }

  // Starts the program in the folder, standard error to the file errName,
  // nothing on standard input, standard output to out (else nowhere).
  pid_t Start(const std::vector<std::string>& args, const std::string& errName, int out = -1) {
    std::vector<std::string> all = {SORAMIKA_RENDER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int err = ::open(Path(errName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int none = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      DefaultStopSignals();
      if (::chdir(folder_.Dir().c_str()) != 0 || ::dup2(none, 0) < 0 ||
          ::dup2(out >= 0 ? out : none, 1) < 0 || ::dup2(err, 2) < 0)
        ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(err);
    ::close(none);
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // chattr: FS_APPEND_FL, FS_IMMUTABLE_FL or 0; false where refused.
  static bool SetFlags(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int now = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = (now & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | flags;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    ::close(fd);
    return done;
  }

  TempFolder folder_{"soramika-saves"};
  TempFolder refs_{"soramika-saves-refs"};
  std::vector<std::string> flagged_, mounts_;
  std::map<std::string, std::string> pictures_;
  std::ostringstream out_, err_;
};

}  // namespace

// One of the program's own descriptors is written through at its offset,
// as the shell opened it: appending, between other writers' bytes, or over
// the start of a file that is not cut.
TEST_F(RenderSavesTest, OwnDescriptorsAreWrittenAtTheirOffsetAndNeverCut) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const std::string picture = Picture("5");
  ASSERT_EQ(picture.size(), 7734u);
  struct Case {
    std::string script;  // $A: the picture's options
    std::string file;
    std::vector<std::string> content;
  };
  const std::vector<Case> cases = {
      {"printf old > log; \"$R\" $A -o /dev/stdout >> log", "log", {"old", kPicture}},
      {"( echo HEADER; \"$R\" $A -o /dev/stdout; echo TRAILER ) > f",
       "f",
       {"HEADER\n", kPicture, "TRAILER\n"}},
      {"( echo HEADER; \"$R\" $A -o /proc/self/fd/1; echo TRAILER ) > f",
       "f",
       {"HEADER\n", kPicture, "TRAILER\n"}},
      {"printf old > err.log; \"$R\" $A -o /dev/stderr 2>> err.log", "err.log", {"old", kPicture}},
      {"( echo HEADER >&2; \"$R\" $A -o /dev/stderr; echo TRAILER >&2 ) 2> err.log",
       "err.log",
       {"HEADER\n", kPicture, "TRAILER\n"}},
      {"\"$R\" $A -o /dev/stdout > own.bmp", "own.bmp", {kPicture}},
      {"\"$R\" $A -o /dev/fd/1 > own.bmp", "own.bmp", {kPicture}},
      {"( echo HEADER; \"$R\" $A -o /dev/fd/1 ) > f", "f", {"HEADER\n", kPicture}},
      {"printf old > log; \"$R\" $A -o /dev/fd/3 3>> log", "log", {"old", kPicture}},
      {"printf old > log; \"$R\" $A -o - >> log", "log", {"old", kPicture}},
      {"\"$R\" $A -o /dev/stdout | cat > piped.bmp", "piped.bmp", {kPicture}},
      {"( \"$R\" $A -o /dev/stdout; \"$R\" $A -o /dev/fd/1 ) > twice",
       "twice",
       {kPicture, kPicture}},
      // Read and write, not truncated: the picture over the start, the rest stays.
      {"head -c 10000 /dev/zero | tr '\\0' z > rw; \"$R\" $A -o /dev/stdout 1<> rw",
       "rw",
       {kPicture, std::string(10000 - 7734, 'z')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Clear();
    EXPECT_EQ(Bash("A='--seed 5 --size 64x40'; { " + c.script + "; } 2> err"), 0) << Read("err");
    EXPECT_TRUE(Read(c.file) == Joined(c.content, picture)) << Read(c.file).size();
    EXPECT_EQ(Read("err"), "");
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"err", c.file}));
  }
}

// The same through the test's own descriptors, in-process: by its /proc and
// /dev/fd names and as what "-o -" stands for.
TEST_F(RenderSavesTest, ADescriptorKeepsItsOffsetAndAppendMode) {
  const std::string picture = Picture("6");
  const std::string old(10000, 'o');
  for (const bool append : {false, true}) {
    for (const std::string way : {"/proc/self/fd/", "/dev/fd/", "-"}) {
      SCOPED_TRACE(way + (append ? " appending" : " at offset 100"));
      TempFolder::Write(Path("f"), old);
      const int fd = ::open(Path("f").c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
      const std::string name = way == "-" ? way : way + std::to_string(fd);
      out_.str("");
      err_.str("");
      const std::vector<std::string> args = {"--seed", "6", "--size", "64x40", "-o", name};
      const int status = RunRender(args, out_, err_, false, fd);
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      ::close(fd);
      EXPECT_EQ(status, 0) << err_.str();
      const std::string expected =
          append ? old + picture : old.substr(0, 100) + picture + old.substr(100 + picture.size());
      EXPECT_TRUE(Read("f") == expected) << Read("f").size();
      // The descriptor's offset moved on past the picture.
      EXPECT_EQ(at,
                static_cast<off_t>(append ? old.size() + picture.size() : 100 + picture.size()));
      EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"f"});
    }
  }
}

// Two outputs reaching one file or descriptor are a usage error before
// anything is drawn; names that lead nowhere are no such pair.
TEST_F(RenderSavesTest, OutputsReachingOneFileAreRefused) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const std::string same = "soramika-render: --trace and -o name the same file";
  const auto twice = [](const std::string& a, const std::string& b) {
    return "soramika-render: -o names one file for two pictures: '" + a + "' and '" + b + "'";
  };
  struct Case {
    std::string script;  // $A: the picture's options; standard error goes to err
    int status;
    std::string message;  // the first line on standard error
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"\"$R\" $A -o - --trace /dev/stdout > out", 2, same, {"err", "out"}},
      {"\"$R\" $A -o /dev/stdout --trace /dev/stdout > out", 2, same, {"err", "out"}},
      {"\"$R\" $A -o /dev/stdout --trace /dev/fd/1 > out", 2, same, {"err", "out"}},
      {"\"$R\" $A -o /dev/fd/1 --trace /proc/self/fd/1 | cat > out", 2, same, {"err", "out"}},
      {"\"$R\" $A -o x.bmp --trace /dev/stdout > x.bmp", 2, same, {"err", "x.bmp"}},
      {"printf old > x.bmp; \"$R\" $A -o x.bmp --trace /dev/stdout >> x.bmp",
       2,
       same,
       {"err", "x.bmp"}},
      {"printf old > x.bmp; \"$R\" $A -o - --trace x.bmp > x.bmp", 2, same, {"err", "x.bmp"}},
      {"\"$R\" $A -o - --trace - > out", 2, same, {"err", "out"}},
      {"\"$R\" $A -o /dev/stdout --trace - > out", 2, same, {"err", "out"}},
      // standard output and error one file: the message goes there
      {"\"$R\" $A -o /dev/stdout --trace /dev/stderr > out 2>&1", 2, "", {"err", "out"}},
      {"mkdir d0 d1; \"$R\" $A --count 2 -o 'd%d/../x.bmp'",
       2,
       twice("d0/../x.bmp", "d1/../x.bmp"),
       {"d0", "d1", "err"}},
      {"printf old > t; ln -s t l0.bmp; ln -s t l1.bmp; \"$R\" $A --count 2 -o 'l%d.bmp'",
       2,
       twice("l0.bmp", "l1.bmp"),
       {"err", "l0.bmp", "l1.bmp", "t"}},
      {"printf old > h0.bmp; ln h0.bmp h1.bmp; \"$R\" $A --count 2 -o 'h%d.bmp'",
       2,
       twice("h0.bmp", "h1.bmp"),
       {"err", "h0.bmp", "h1.bmp"}},
      // a dangling link to the name of another picture
      {"ln -s x0.bmp x2.bmp; \"$R\" $A --count 3 -o 'x%d.bmp'",
       2,
       twice("x0.bmp", "x2.bmp"),
       {"err", "x2.bmp"}},
      // names leading nowhere: the create error
      {"\"$R\" $A --trace missing1/x -o missing2/y",
       1,
       "soramika-render: ファイル missing2/y を作成できません (No such file or directory).",
       {"err"}},
      {"\"$R\" $A --count 2 -o 'n%d/x.bmp'",
       1,
       "soramika-render: n0/x.bmp: ファイル n0/x.bmp を作成できません (No such file or directory).",
       {"err"}},
      // distinct outputs
      {"\"$R\" $A -o /dev/stdout --trace /dev/stderr > out 2> trace",
       0,
       "",
       {"err", "out", "trace"}},
      {"\"$R\" $A -o - --trace t.txt > out", 0, "", {"err", "out", "t.txt"}},
      {"\"$R\" $A -o x.bmp --trace - > out", 0, "", {"err", "out", "x.bmp"}},
      {"ln -s t0 l0.bmp; ln -s t1 l1.bmp; \"$R\" $A --count 2 -o 'l%d.bmp'",
       0,
       "",
       {"err", "l0.bmp", "l1.bmp", "t0", "t1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Clear();
    EXPECT_EQ(Bash("A='--seed 5 --size 64x40'; { " + c.script + "; } 2> err"), c.status);
    const std::string err = Read("err");
    EXPECT_EQ(err.substr(0, err.find('\n')), c.message);
    if (c.status == 2 && !c.message.empty()) {
      EXPECT_NE(err.find("Usage: soramika-render"), std::string::npos) << err;
    }
    EXPECT_EQ(folder_.Entries(), c.entries);
    // Refused: no picture anywhere, the old files as they were; the message
    // where standard error went to the file.
    for (const std::string& name : c.entries) {
      if (c.status == 0 || !fs::is_regular_file(Path(name)) || name == "err") continue;
      const std::string now = Read(name);
      EXPECT_TRUE(now.empty() || now == "old" || now.starts_with(same + "\n"))
          << name << ": " << now.size() << " bytes";
    }
  }
}

// --help and --version on a full device: the failed write is reported, in
// a device node of the test's own folder.
TEST_F(RenderSavesTest, HelpAndVersionOnAFullDeviceAreStatus1) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  if (::mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
  for (const std::string options : {"--help", "-V", "-h --size 0x0"}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(Bash("\"$R\" " + options + " > full 2> err"), 1);
    EXPECT_EQ(Read("err"),
              "soramika-render: ストリームへの書き込みエラー (No space left on device).\n");
  }
  EXPECT_EQ(Bash("\"$R\" --version > out 2> err"), 0);
  EXPECT_EQ(Read("out"), "soramika-render 1.0.0.0\n");
}

// The file system fills up at the fourth picture: the three before stay,
// complete; the fourth's old file is whole and no temporary is left.
TEST_F(RenderSavesTest, AFullDiskStopsTheBatchAtThePictureThatDidNotFit) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string full = Path("full");
  fs::create_directory(full);
  const long page = ::sysconf(_SC_PAGESIZE);
  const long perPicture = (7734 + page - 1) / page;
  // Three pictures, the old file's page, and one page short of a fourth.
  const std::string size = "size=" + std::to_string(page * (3 * perPicture + 1 + perPicture - 1));
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, size.c_str()) != 0)
    GTEST_SKIP() << "tmpfs: " << std::strerror(errno);
  mounts_.push_back(full);
  TempFolder::Write(full + "/w3.bmp", "old");

  EXPECT_EQ(Run({"--count", "6", "--seed", "40", "--size", "64x40", "-o", full + "/w%d.bmp"}), 1);
  EXPECT_EQ(err_.str(), "soramika-render: " + full +
                            "/w3.bmp: ストリームへの書き込みエラー (No space left on device).\n"
                            "soramika-render: 3 of 6 pictures written (" +
                            full + "/w0.bmp .. " + full + "/w2.bmp); they stay.\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(full)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"w0.bmp", "w1.bmp", "w2.bmp", "w3.bmp"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(TempFolder::Read(full + "/w" + std::to_string(i) + ".bmp") ==
                Picture(std::to_string(40 + i)))
        << i;
  }
  EXPECT_EQ(TempFolder::Read(full + "/w3.bmp"), "old");
}

namespace {

// Whether a file in folder that the process pid has open beyond its
// standard streams (the save's temporary) holds bytes yet.
bool WritesAFile(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fds, error)) {
    if (std::stoi(entry.path().filename()) <= 2) continue;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error || target.parent_path() != fs::path(folder)) continue;
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
      return true;
  }
  return false;
}

// Whether the child pid has ended, leaving it to be waited for.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

// The pictures in place in folder (no temporaries).
std::size_t PicturesIn(const std::string& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error))
    count += e.path().filename().string().front() != '.';
  return count;
}

// A stop signal during a batch, after some time or once some pictures are
// in place (several being drawn and written at once meanwhile): the process
// ends by it, the pictures put in place are w000 .. wK-1, each complete, and
// the message counts them.
TEST_F(RenderSavesTest, AStopSignalLeavesACompletePrefixOfTheBatch) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  struct Case {
    int sig;
    int delay;          // milliseconds after the start, or 0
    std::size_t after;  // else once this many pictures are in place
  };
  const Case cases[] = {{SIGINT, 60, 0},  {SIGINT, 0, 1},  {SIGTERM, 150, 0},
                        {SIGTERM, 0, 30}, {SIGHUP, 50, 0}, {SIGHUP, 0, 80}};
  for (const auto& [sig, delay, after] : cases) {
    {
      SCOPED_TRACE(
          std::string(::strsignal(sig)) + " after " +
          (delay > 0 ? std::to_string(delay) + " ms" : std::to_string(after) + " pictures"));
      Clear();
      fs::create_directory(Path("dir"));
      const pid_t pid = Start(
          {"--count", "200", "--seed", "70", "--size", "640x400", "-o", "dir/w%03d.bmp"}, "err");
      if (delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      } else {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PicturesIn(Path("dir")) < after && !Ended(pid) &&
               std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      ASSERT_EQ(::kill(pid, sig), 0);
      const int status = Wait(pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << ShellStatus(status);

      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(Path("dir")))
        names.push_back(e.path().filename());
      std::sort(names.begin(), names.end());
      const std::size_t k = names.size();
      EXPECT_LT(k, 200u);
      char expected[40];
      for (std::size_t i = 0; i < k; ++i) {
        std::snprintf(expected, sizeof expected, "w%03zu.bmp", i);
        EXPECT_EQ(names[i], expected);  // a prefix, and no ".w…" temporary
        EXPECT_EQ(fs::file_size(Path("dir/" + names[i])), 768054u) << names[i];
      }
      for (const std::size_t i : {std::size_t{0}, k / 2, k - 1}) {
        if (i >= k) continue;
        EXPECT_TRUE(Read("dir/" + names[i]) == Picture(std::to_string(70 + i), "640x400"))
            << names[i];
      }
      // A signal before the handlers are in place ends the program with nothing said.
      const std::string err = Read("err");
      if (!err.empty() || k > 0) {
        std::snprintf(expected, sizeof expected, "dir/w%03zu.bmp", k);
        const std::string last =
            k > 0 ? " (dir/w000.bmp .. dir/" + names[k - 1] + "); they stay" : "";
        EXPECT_EQ(err, "soramika-render: " + std::string(expected) + ": stopped by " +
                           ::strsignal(sig) + ".\nsoramika-render: " + std::to_string(k) +
                           " of 200 pictures written" + last + ".\n");
      }
    }
  }
}

// SIGTERM while a large picture is drawn, or once its encoder's first bytes
// are in the temporary (the PNG's blocks then being compressed on every
// thread), leaves no file at all.
TEST_F(RenderSavesTest, AStopSignalDuringOnePictureLeavesNothing) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  for (const bool encoding : {false, true}) {
    SCOPED_TRACE(encoding ? "while encoding" : "while drawing");
    Clear();
    const pid_t pid = Start({"--seed", "3", "--size", "16384x16384", "-o", "big.png"}, "err");
    if (encoding) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!WritesAFile(pid, folder_.Dir()) && !Ended(pid) &&
             std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = Wait(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << ShellStatus(status);
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"err"});
    // Long after the start: the program noted the signal and stopped itself.
    EXPECT_EQ(Read("err"), "soramika-render: stopped by Terminated.\n");
  }
}

// Few descriptors: a long batch needs no more open at once than one picture,
// whether it makes new files, replaces old ones or rewrites files of two
// names in place (a descriptor left open a picture would run out before the
// twentieth).
TEST_F(RenderSavesTest, ALongBatchRunsWithTwentyDescriptors) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  struct Pass {
    std::string before;
    int seed, count;
  };
  const Pass passes[] = {
      {"", 9, 300}, {"", 1000, 40}, {"mkdir links && cp -al w*.bmp links/ && ", 2000, 40}};
  for (const Pass& p : passes) {
    const std::string command = p.before + "ulimit -n 20 && \"$R\" --count " +
                                std::to_string(p.count) + " --seed " + std::to_string(p.seed) +
                                " --size 8x8 -o 'w%03d.bmp' 2> err";
    SCOPED_TRACE(command);
    EXPECT_EQ(Bash(command), 0) << Read("err");
    EXPECT_EQ(Read("err"), "");
    const std::vector<std::string> entries = folder_.Entries();
    ASSERT_EQ(entries.size(), p.before.empty() ? 301u : 302u);
    EXPECT_EQ(entries.back(), "w299.bmp");
    char last[32];
    std::snprintf(last, sizeof last, "w%03d.bmp", p.count - 1);
    EXPECT_TRUE(Read("w000.bmp") == Picture(std::to_string(p.seed), "8x8"));
    EXPECT_TRUE(Read(last) == Picture(std::to_string(p.seed + p.count - 1), "8x8"));
  }
  // The last pass wrote through both names; the pictures after its count stay.
  EXPECT_TRUE(Read("links/w039.bmp") == Picture("2039", "8x8"));
  EXPECT_EQ(fs::hard_link_count(Path("w039.bmp")), 2u);
  EXPECT_TRUE(Read("w299.bmp") == Picture("308", "8x8"));
}

// A picture larger than the memory allowed is a message and exit status 1,
// no abort, and writes nothing.
TEST_F(RenderSavesTest, OutOfMemoryIsAMessageAndWritesNothing) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  EXPECT_EQ(Bash("ulimit -v 600000 && \"$R\" --size 16384x16384 -o x.png 2> err"), 1);
  EXPECT_EQ(Read("err"), "soramika-render: メモリが足りません (Cannot allocate memory).\n");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"err"});
}

// A file with two names is rewritten in place: two programs saving to its
// names at once take turns, and it holds one picture whole.
TEST_F(RenderSavesTest, ConcurrentInPlaceSavesNeverMix) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const std::string one = Picture("1", "640x400"), two = Picture("2", "640x400");
  ASSERT_NE(one, two);
  TempFolder::Write(Path("a.bmp"), "old");
  fs::create_hard_link(Path("a.bmp"), Path("b.bmp"));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = Start({"--seed", "1", "-o", "a.bmp"}, "err1");
    const pid_t second = Start({"--seed", "2", "-o", "b.bmp"}, "err2");
    EXPECT_EQ(ShellStatus(Wait(first)), 0) << Read("err1");
    EXPECT_EQ(ShellStatus(Wait(second)), 0) << Read("err2");
    const std::string now = Read("a.bmp");
    EXPECT_TRUE(now == one || now == two) << now.size() << " bytes";
    EXPECT_TRUE(fs::equivalent(Path("a.bmp"), Path("b.bmp")));
    EXPECT_EQ(fs::hard_link_count(Path("a.bmp")), 2u);
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"a.bmp", "b.bmp", "err1", "err2"}));
  }
}

// A replaced file (a new inode) carries over its extended attributes and
// its ACL, and the group bits of its mode, which the ACL's mask sets.
TEST_F(RenderSavesTest, AReplacedFileKeepsItsAttributesAndAcl) {
  const std::string name = Path("a.bmp");
  TempFolder::Write(name, "old");
  ASSERT_EQ(::chmod(name.c_str(), 0660), 0);
  if (::setxattr(name.c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "user.* attributes: " << std::strerror(errno);
  const std::string acl = "setfacl -m u:nobody:r " + Quoted(name) + " && setfacl -m g::r " +
                          Quoted(name) + " 2>/dev/null";
  if (std::system(acl.c_str()) != 0) GTEST_SKIP() << "setfacl refused";
  const auto entries = [&] {
    const std::string command = "getfacl --omit-header " + Quoted(name) + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char chunk[512];
    for (std::size_t n; pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      text.append(chunk, n);
    if (pipe) ::pclose(pipe);
    return text;
  };
  const std::string before = entries();
  ASSERT_NE(before.find("user:nobody:r--"), std::string::npos) << before;
  struct stat old {};
  ASSERT_EQ(::stat(name.c_str(), &old), 0);
  ASSERT_EQ(old.st_mode & 070, 040u);

  ASSERT_EQ(Run({"--seed", "3", "--size", "64x40", "-o", name}), 0) << err_.str();
  struct stat now {};
  ASSERT_EQ(::stat(name.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);  // replaced, not rewritten
  EXPECT_TRUE(Read("a.bmp") == Picture("3"));
  char value[16] = {};
  EXPECT_EQ(::getxattr(name.c_str(), "user.note", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"a.bmp"});
}

// Append-only and immutable files are refused when opened, before anything
// is drawn; in a batch the pictures before stay and the message names the
// refused one.
TEST_F(RenderSavesTest, AppendOnlyAndImmutableFilesAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "chattr +a / +i needs root";
  for (const auto& [flag, what] :
       {std::pair{FS_APPEND_FL, "append-only"}, std::pair{FS_IMMUTABLE_FL, "immutable"}}) {
    SCOPED_TRACE(what);
    TempFolder::Write(Path("a.bmp"), "old");
    if (!SetFlags(Path("a.bmp"), flag)) GTEST_SKIP() << "the file system refuses " << what;
    flagged_.push_back(Path("a.bmp"));
    EXPECT_EQ(Run({"--seed", "3", "--size", "64x40", "-o", Path("a.bmp")}), 1);
    EXPECT_EQ(err_.str(), "soramika-render: ファイル " + Path("a.bmp") +
                              " を作成できません (Operation not permitted).\n");
    EXPECT_EQ(Read("a.bmp"), "old");

    TempFolder::Write(Path("w1.bmp"), "old");
    ASSERT_TRUE(SetFlags(Path("w1.bmp"), flag));
    flagged_.push_back(Path("w1.bmp"));
    EXPECT_EQ(Run({"--count", "3", "--seed", "4", "--size", "64x40", "-o", Path("w%d.bmp")}), 1);
    EXPECT_EQ(err_.str(), "soramika-render: " + Path("w1.bmp") + ": ファイル " + Path("w1.bmp") +
                              " を作成できません (Operation not permitted).\n"
                              "soramika-render: 1 of 3 pictures written (" +
                              Path("w0.bmp") + " .. " + Path("w0.bmp") + "); they stay.\n");
    EXPECT_TRUE(Read("w0.bmp") == Picture("4"));
    EXPECT_EQ(Read("w1.bmp"), "old");
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"a.bmp", "w0.bmp", "w1.bmp"}));

    for (const std::string& path : flagged_) SetFlags(path, 0);
    flagged_.clear();
    Clear();
  }
}

// The same command gives the same bytes on one processor (taskset) as on
// all of them, and picture i of a batch with --seed S is the picture of
// --seed S+i made alone: the batch's threads each draw with their own
// random values, centre and colours.
TEST_F(RenderSavesTest, OneProcessorOrAllGiveTheSameBytes) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  if (Bash("taskset -c 0 true") != 0) GTEST_SKIP() << "no taskset";
  const std::string batch = "--count 12 --seed 30 --size 320x200 --centre 10%,70% --palette fire";
  const std::vector<std::string> commands = {
      "\"$R\" --seed 8 --size 1920x1080 -o one.png",
      "\"$R\" --seed 9 --size 1001x700 -o - --format png > out.png",
      "\"$R\" " + batch + " -o 'w%02d.png'",
      "\"$R\" " + batch + " -o 'w%02d.bmp'",
      "\"$R\" " + batch + " --frames 3 -o 'w%02d.gif'",
  };
  std::map<std::string, std::string> files[2];
  for (const int all : {0, 1}) {
    Clear();
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      ASSERT_EQ(Bash((all ? "" : "taskset -c 0 ") + command + " 2> err"), 0) << Read("err");
    }
    for (const std::string& name : folder_.Entries()) files[all][name] = Read(name);
  }
  EXPECT_EQ(files[0].size(), 2u + 3 * 12 + 1);  // and err
  for (const auto& [name, bytes] : files[0]) EXPECT_TRUE(files[1][name] == bytes) << name;
  for (const int i : {0, 5, 11}) {
    const std::string seed = std::to_string(30 + i);
    SCOPED_TRACE(seed);
    ASSERT_EQ(Bash("\"$R\" --seed " + seed +
                   " --size 320x200 --centre 10%,70% --palette fire -o alone.png 2> err"),
              0);
    char name[16];
    std::snprintf(name, sizeof name, "w%02d.png", i);
    EXPECT_TRUE(Read("alone.png") == files[1][name]) << name;
  }
}

namespace {

// Bytes waiting to be read from fd.
int Waiting(int fd) {
  int n = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Whether the process pid has name open for reading and writing (not as
// the descriptor it got from the test before it ran the program).
bool HasOpenToRewrite(pid_t pid, const std::string& name) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) != fs::path(name)) continue;
    std::istringstream info(
        TempFolder::Read(process + "/fdinfo/" + entry.path().filename().string()));
    std::string key;
    int flags = 0;
    while (info >> key >> std::oct >> flags)
      if (key == "flags:" && (flags & O_ACCMODE) == O_RDWR) return true;
  }
  return false;
}

// The child's wait status once it has ended, or 0 after killing it when it
// has not ended within limit.
int WaitAtMost(pid_t pid, std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!Ended(pid) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!Ended(pid)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 0;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// A save that waits (a FIFO whose reader sleeps, standard output into a pipe
// nobody reads, a socket whose peer never reads, a file of two names locked
// by another process) ends within a second of SIGINT, SIGTERM or SIGHUP by
// the signal, leaving nothing: the locked file keeps its bytes and times.
// SIGINT and then SIGTERM end it as interrupted.
TEST_F(RenderSavesTest, AStopSignalEndsASaveThatWaits) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  enum Stall { Fifo, Pipe, Socket, Lock };
  struct Case {
    Stall stall;
    int sig, then;  // the signal, and one sent right after it (or 0)
  };
  std::vector<Case> cases;
  for (const Stall stall : {Fifo, Pipe, Socket, Lock})
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) cases.push_back({stall, sig, 0});
  cases.push_back({Fifo, SIGINT, SIGTERM});
  cases.push_back({Lock, SIGINT, SIGTERM});
  const char* const names[] = {"FIFO", "pipe", "socket", "lock"};
  const timespec oldTime{1000000000, 0};
  for (const auto& [stall, sig, then] : cases) {
    SCOPED_TRACE(std::string(names[stall]) + ", " + ::strsignal(sig) +
                 (then ? std::string(" then ") + ::strsignal(then) : ""));
    Clear();
    // A picture larger than a pipe's or a socket's buffer.
    std::vector<std::string> args = {"--seed", "4", "--size", "1024x768", "-o"};
    std::vector<int> held;
    int reader = -1, out = -1;
    std::vector<std::string> entries = {"err"};
    switch (stall) {
      case Fifo:
        ASSERT_EQ(::mkfifo(Path("f").c_str(), 0600), 0);
        reader = ::open(Path("f").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        args.push_back("f");
        entries.push_back("f");
        break;
      case Pipe: {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        reader = ends[0];
        out = ends[1];
        args.push_back("-");
        break;
      }
      case Socket:
        held.push_back(BoundUnixSocket(Path("s"), 1));
        args.push_back("s");
        entries.push_back("s");
        break;
      case Lock: {
        TempFolder::Write(Path("h.bmp"), "old");
        fs::create_hard_link(Path("h.bmp"), Path("h2.bmp"));
        const timespec times[2] = {oldTime, oldTime};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("h.bmp").c_str(), times, 0), 0);
        held.push_back(::open(Path("h.bmp").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        args.push_back("h.bmp");
        entries.push_back("h.bmp");
        entries.push_back("h2.bmp");
        break;
      }
    }
    const pid_t pid = Start(args, "err", out);
    if (out >= 0) ::close(out);
    // Waiting: the stream holds bytes that stay as they are for 200 ms (a
    // pipe may hold no more than a page where the user has many), or the
    // file is open.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int accepted = -1, before = 0;
    auto since = std::chrono::steady_clock::now();
    while (!Ended(pid) && std::chrono::steady_clock::now() < giveUp) {
      if (stall == Socket && accepted < 0)
        accepted = ::accept4(held[0], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (stall == Lock && HasOpenToRewrite(pid, Path("h.bmp"))) break;
      const int now = Waiting(stall == Socket ? accepted : reader);
      if (now != before) {
        before = now;
        since = std::chrono::steady_clock::now();
      } else if (now > 0 &&
                 std::chrono::steady_clock::now() - since > std::chrono::milliseconds(200)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (accepted >= 0) held.push_back(accepted);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_FALSE(Ended(pid)) << Read("err");
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, sig), 0);
    if (then) {
      ASSERT_EQ(::kill(pid, then), 0);
    }
    // A second, or two on a loaded machine.
    const int status = WaitAtMost(pid, std::chrono::seconds(10));
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << ShellStatus(status);
    EXPECT_EQ(Read("err"), "soramika-render: stopped by " + std::string(::strsignal(sig)) + ".\n");
    if (reader >= 0) ::close(reader);
    for (const int fd : held) ::close(fd);
    EXPECT_EQ(folder_.Entries(), entries);
    if (stall == Lock) {
      struct stat st {};
      ASSERT_EQ(::stat(Path("h.bmp").c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, oldTime.tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, oldTime.tv_nsec);
      EXPECT_EQ(Read("h.bmp"), "old");
    }
  }
}

// SIGKILL at any moment of a batch into an empty folder leaves no hidden
// temporary: each new name is linked to its file only once it is complete.
TEST_F(RenderSavesTest, AKilledBatchIntoNewNamesLeavesNoTemporary) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  std::mt19937 random(2718);
  std::uniform_int_distribution<int> delay(0, kSanitized ? 120 : 40);
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Clear();
    fs::create_directory(Path("dir"));
    const pid_t pid =
        Start({"--count", "5000", "--seed", "1", "--size", "32x20", "-o", "dir/w%04d.bmp"}, "err");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    Wait(pid);
    for (const auto& e : fs::directory_iterator(Path("dir")))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path().filename();
  }
}
