/*
 * Tests that run the renderer in the test's own process through the fixture's Run, which wraps
 * RunRender and collects its standard output and error text in string streams. Pictures and traces
 * go to a fresh temporary folder. The tests check that the same seed gives the same bytes, how
 * value texts are read and refused, and that a failure leaves every file unchanged. They also
 * check that two names for one file are a usage error, that output can go to pipes and terminals,
 * that names from outside are shown escaped, and that another decimal separator still draws.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "app/render/RenderCommand.h"
#include "platform/Conversions.h"
#include "platform/FileWriter.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class RenderCommandTest : public ::testing::Test {
 protected:
  // Both captured streams are emptied first, so each check sees only this run's text;
  // pictureOutput is handed to RunRender as the descriptor that stands for standard output ("-o
  // -", "--trace -"), 1 unless a test gives its own.
  int Run(std::vector<std::string> args, int pictureOutput = 1) {
    out_.str("");
    err_.str("");
    return RunRender(args, out_, err_, false, pictureOutput);
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  static std::string Read(const std::string& path) { return TempFolder::Read(path); }

  TempFolder folder_{"soramika-render"};
  std::ostringstream out_, err_;
};

}  // namespace

TEST_F(RenderCommandTest, SameSeedSameFileAndATraceLinePerWedge) {
  ASSERT_EQ(Run({"--seed", "7", "-o", Path("a.bmp"), "--trace", Path("a.txt")}), 0) << err_.str();
  ASSERT_EQ(Run({"--seed", "7", "-o", Path("b.bmp")}), 0);
  ASSERT_EQ(Run({"--seed", "8", "-o", Path("c.bmp")}), 0);
  const std::string a = Read(Path("a.bmp"));
  // The default picture always has this fixed byte count, so a change to its default size or
  // layout shows up here first.
  EXPECT_EQ(a.size(), 768054u);
  EXPECT_EQ(a, Read(Path("b.bmp")));
  EXPECT_NE(a, Read(Path("c.bmp")));

  std::istringstream trace(Read(Path("a.txt")));
  int m, k, n, wedges = 0;
  // Each trace line holds three integers, one line per wedge drawn; the loop stops at the first
  // text that does not read as an integer or at the end.
  while (trace >> m >> k >> n) {
    ++wedges;
    EXPECT_TRUE(m >= 0 && m < 2 && k >= 0 && k < 32 && n >= 0 && n < 3);
  }
  EXPECT_GE(wedges, 180);
  EXPECT_LE(wedges, 289);
}

TEST_F(RenderCommandTest, ValueTextsGoThroughTheTable) {
  // These five texts give the same bytes as giving none, so they match the table's defaults for
  // the default type.
  ASSERT_EQ(Run({"--seed", "1", "-o", Path("a.bmp"), "2", "2", "3", "3", "1.1"}), 0);
  ASSERT_EQ(Run({"--seed", "1", "-o", Path("b.bmp")}), 0);
  // "--" ends option reading, so every later word, "-2" and "-1.5" included, is a value text.
  ASSERT_EQ(Run({"--seed", "1", "-o", Path("c.bmp"), "--", "-2", "0", "7", "0", "-1.5"}), 0)
      << err_.str();
  EXPECT_EQ(Read(Path("a.bmp")), Read(Path("b.bmp")));
  EXPECT_NE(Read(Path("a.bmp")), Read(Path("c.bmp")));
}

TEST_F(RenderCommandTest, RefusedValuesReportTheMessageAndWriteNoFile) {
  struct Case {
    std::vector<std::string> texts;
    std::string message;
  };
  // Each case is refused with status 1; the message quotes the offending text, with control bytes
  // written as escapes, or states the range the value must keep.
  const Case cases[] = {
      {{"2", "2", "3", "3", "abc"}, "soramika-render: 'abc' は浮動小数点数ではありません.\n"},
      {{"2", "2.5", "3", "3", "1.1"}, "soramika-render: '2.5' は整数ではありません.\n"},
      {{"2", "2", "3", "3", "1"},
       "soramika-render: f:ワープ速度 は 1 より大きいか -1 より小さくしてください.\n"},
      // What the text holds that a terminal would obey is shown escaped.
      {{"2", "2", "3", "3", "\x1b]52;c;aGk=\x07"},
       "soramika-render: '\\x1b]52;c;aGk=\\x07' は浮動小数点数ではありません.\n"},
      {{"2", "\x1b[2J\n", "3", "3", "1.1"},
       "soramika-render: '\\x1b[2J\\n' は整数ではありません.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", Path("x.bmp"), "--trace", Path("x.txt")};
    args.insert(args.end(), c.texts.begin(), c.texts.end());
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(err_.str(), c.message);
    // Neither the picture nor the trace is created when a value is refused.
    EXPECT_FALSE(fs::exists(Path("x.bmp")));
    EXPECT_FALSE(fs::exists(Path("x.txt")));
  }
}

// With exit status 1 no file has changed: every name is checked before the
// drawing, and the files are put in place only once all are complete.
TEST_F(RenderCommandTest, AFailureChangesNoFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  ::mkfifo(Path("fifo").c_str(), 0644);
  const std::vector<Case> cases = {
      {"the picture's folder is missing",
       {"-o", Path("missing/x.bmp"), "--trace", Path("t.txt")},
       "ファイル " + Path("missing/x.bmp") + " を作成できません (No such file or directory)."},
      {"the trace's folder is missing",
       {"-o", Path("old.bmp"), "--trace", Path("missing/t.txt")},
       "ファイル " + Path("missing/t.txt") + " を作成できません (No such file or directory)."},
      {"the trace is a FIFO without a reader",
       {"-o", Path("old.bmp"), "--trace", Path("fifo")},
       "ファイル " + Path("fifo") + " を作成できません (No such device or address)."},
      {"the trace is a folder",
       {"-o", Path("old.bmp"), "--trace", folder_.Dir().string()},
       "ファイル " + folder_.Dir().string() + " を作成できません (Is a directory)."},
      {"a value is refused",
       {"-o", Path("old.bmp"), "--trace", Path("t.txt"), "2", "2", "3", "3", "x"},
       "'x' は浮動小数点数ではありません."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten before each case so every case starts from the same "old" content.
    TempFolder::Write(Path("old.bmp"), "old");
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_EQ(err_.str(), "soramika-render: " + c.message + "\n");
    EXPECT_EQ(Read(Path("old.bmp")), "old");
    // Only the FIFO and old.bmp remain, so no partly written or temporary file is left behind.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"fifo", "old.bmp"}));
  }
}

// The picture, rewritten in place as it has a second name, fails part way:
// the trace, which would have replaced its file, is not put in place.
TEST_F(RenderCommandTest, APictureThatFailsKeepsTheTraceFromChanging) {
  TempFolder::Write(Path("old.bmp"), "old");
  // The second name makes the picture a file that is rewritten in place rather than replaced.
  fs::create_hard_link(Path("old.bmp"), Path("other.bmp"));
  TempFolder::Write(Path("t.txt"), "old trace");
  // For the scope of this object, writes whose data starts with the bitmap signature "BM" fail
  // with EIO; every other write, the trace's included, goes through to the real write.
  TScopedWriteFunction failPicture([](int fd, const void* data, std::size_t size) -> ssize_t {
    if (size >= 2 && std::memcmp(data, "BM", 2) == 0) {
      errno = EIO;
      return -1;
    }
    return ::write(fd, data, size);
  });
  EXPECT_EQ(Run({"--seed", "1", "-o", Path("old.bmp"), "--trace", Path("t.txt")}), 1);
  EXPECT_EQ(err_.str(), "soramika-render: ストリームへの書き込みエラー (Input/output error).\n");
  EXPECT_EQ(Read(Path("t.txt")), "old trace");
  // The trace keeps its old text and no temporary file is left.
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"old.bmp", "other.bmp", "t.txt"}));
}

TEST_F(RenderCommandTest, TraceAndPictureNamingOneFileIsAUsageError) {
  TempFolder::Write(Path("a.bmp"), "old");
  fs::create_hard_link(Path("a.bmp"), Path("hard.bmp"));
  fs::create_symlink("a.bmp", Path("soft.bmp"));
  fs::create_directory(Path("sub"));
  // The same file named by an equal path, through "..", through a symbolic link and through a hard
  // link, and a file not yet existing written once as "./new.bmp"; each is refused with status 2
  // before anything is written.
  for (const auto& [trace, output] : {std::pair{"a.bmp", "a.bmp"},
                                      {"a.bmp", "sub/../a.bmp"},
                                      {"soft.bmp", "a.bmp"},
                                      {"hard.bmp", "a.bmp"},
                                      {"new.bmp", "./new.bmp"}}) {
    SCOPED_TRACE(std::string(trace) + " " + output);
    EXPECT_EQ(Run({"-o", Path(output), "--trace", Path(trace)}), 2);
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
              "soramika-render: --trace and -o name the same file");
    EXPECT_NE(err_.str().find("Usage: soramika-render"), std::string::npos);
    EXPECT_EQ(Read(Path("a.bmp")), "old");
    EXPECT_EQ(folder_.Entries(),
              (std::vector<std::string>{"a.bmp", "hard.bmp", "soft.bmp", "sub"}));
  }
}

// As -o /dev/stdout does, through a link into /proc, here to a pipe of the
// test's own; and "--trace -" through the descriptor standard output is.
TEST_F(RenderCommandTest, ThePictureAndTheTraceCanGoToAPipe) {
  ASSERT_EQ(Run({"--seed", "3", "-o", Path("file.bmp"), "--trace", Path("file.txt")}), 0);
  // way 0 sends the picture to the pipe through /proc/self/fd, way 1 sends the trace there, and
  // way 2 sends the trace to "-" with the pipe's write end given as standard output.
  for (const int way : {0, 1, 2}) {
    const bool picture = way == 0;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string got;
    // The pipe is drained concurrently, because the picture is larger than a pipe buffer holds and
    // the renderer would otherwise block on write.
    std::thread reader([&] {
      char chunk[4096];
      for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
    });
    const std::string pipe = "/proc/self/fd/" + std::to_string(ends[1]);
    const int status = way == 0 ? Run({"--seed", "3", "-o", pipe})
                       : way == 1
                           ? Run({"--seed", "3", "-o", Path("b.bmp"), "--trace", pipe})
                           : Run({"--seed", "3", "-o", Path("c.bmp"), "--trace", "-"}, ends[1]);
    ::close(ends[1]);
    // The write end is closed just above, so the reader's read returns 0 and the thread can end;
    // joining first would hang.
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(status, 0) << err_.str();
    // The files drawn with the same seed at the start are the reference for what the pipe carried.
    EXPECT_TRUE(got == Read(Path(picture ? "file.bmp" : "file.txt"))) << got.size();
  }
}

TEST_F(RenderCommandTest, UsageErrorsHelpAndVersion) {
  // Each case exits with status 2 and prints the usage: a missing argument, a seed that is
  // negative, past 2^64-1 or followed by other text, an unknown option, and three or six value
  // texts.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--seed"},
                                               {"--seed", "-1"},
                                               {"--seed", "18446744073709551616"},
                                               {"--seed", "7x"},
                                               {"--colour"},
                                               {"-o"},
                                               {"1", "2", "3"},
                                               {"1", "2", "3", "4", "5", "6"}}) {
    EXPECT_EQ(Run(args), 2) << args[0];
    EXPECT_NE(err_.str().find("Usage: soramika-render"), std::string::npos);
  }
  // Both on standard output, even where it is closed.
  EXPECT_EQ(Run({"-o", "-", "--trace", "-"}, -1), 2);
  // With the descriptor -1 both "-" names still count as one file, so the check on names comes
  // before any use of the descriptor.
  EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
            "soramika-render: --trace and -o name the same file");
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str(), "soramika-render 1.0.0.0\n");
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("--trace=FILE"), std::string::npos);
}

namespace {

// A stream that takes nothing, as standard output on a full disk.
class TRefusingBuffer : public std::streambuf {
 protected:
  // Both overrides take nothing, so the first write to a stream over this buffer sets its error
  // state.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

}  // namespace

// The help and the version that cannot be written are a failure, reported.
TEST_F(RenderCommandTest, HelpOrVersionNotWrittenIsStatus1) {
  TRefusingBuffer refusing;
  std::ostream out(&refusing);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-V"}, {"-h", "1", "2"}}) {
    SCOPED_TRACE(args[0]);
    err_.str("");
    // The four-argument form is used here, so the refusing stream takes the place of the captured
    // out_.
    EXPECT_EQ(RunRender(args, out, err_, false), 1);
    EXPECT_EQ(err_.str(), "soramika-render: ストリームへの書き込みエラー.\n");
    // The error state left by the failed write is cleared so the next case starts with a good
    // stream.
    out.clear();
  }
}

// A picture for a terminal is refused, with one line, unless -f says
// otherwise: "-o -" on one, and -o naming one (its own name, /proc/self/fd/N,
// /dev/fd/N). A character device that is no terminal takes it without -f.
TEST_F(RenderCommandTest, APictureForATerminalNeedsForce) {
  // A pseudo-terminal pair: the renderer writes to the terminal end, and the test reads what
  // arrived from the master end.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0) << std::strerror(errno);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string pts = ::ptsname(master);
  const int terminal = ::open(pts.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0) << std::strerror(errno);
  termios raw{};
  ASSERT_EQ(::tcgetattr(terminal, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &raw), 0);
  // poll with a zero timeout only reports whether bytes are waiting and never blocks.
  const auto waiting = [&] {
    pollfd p{master, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  const std::string fd = std::to_string(terminal);

  ASSERT_EQ(Run({"--seed", "2", "--size", "4x4", "-o", Path("a.bmp")}), 0);
  for (const std::string& output :
       {std::string("-"), pts, "/proc/self/fd/" + fd, "/dev/fd/" + fd}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(Run({"--seed", "2", "--size", "4x4", "-o", output}, terminal), 2);
    EXPECT_EQ(err_.str(),
              "soramika-render: the picture is not written to a terminal; redirect standard "
              "output or give -f\n");
    // The refused run wrote nothing at all to the terminal.
    EXPECT_FALSE(waiting());
    for (const std::vector<std::string>& force : {std::vector<std::string>{"-f"}, {"--force"}}) {
      std::vector<std::string> args = {"--seed", "2", "--size", "4x4", "-o", output};
      args.insert(args.end(), force.begin(), force.end());
      EXPECT_EQ(Run(args, terminal), 0) << err_.str();
      std::string got;
      char chunk[4096];
      // Reading stops as soon as nothing is waiting, because a read on the master end would block
      // once it is empty.
      for (ssize_t n; waiting() && (n = ::read(master, chunk, sizeof chunk)) > 0;)
        got.append(chunk, static_cast<std::size_t>(n));
      EXPECT_TRUE(got == Read(Path("a.bmp"))) << got.size();
    }
  }
  // /dev/null is a character device but no terminal, so it is written to without -f.
  EXPECT_EQ(Run({"--seed", "2", "--size", "4x4", "-o", "/dev/null"}, terminal), 0) << err_.str();
  ::close(terminal);
  ::close(master);
}

// A name, a value text or a record's type from outside is shown with what a
// terminal would obey escaped, in the failures and under --verbose.
TEST_F(RenderCommandTest, NamesInMessagesAreShownEscaped) {
  // The missing folder's name holds a newline and an escape sequence, which the message must show
  // escaped.
  const std::string folder = Path("no\nsuch\x1b[2J");
  EXPECT_EQ(Run({"--seed", "1", "--size", "4x4", "-o", folder + "/x.bmp"}), 1);
  EXPECT_EQ(err_.str(), "soramika-render: ファイル " + Path("no\\nsuch\\x1b[2J") +
                            "/x.bmp を作成できません (No such file or directory).\n");

  const std::string odd = Path("a\x1b]0;t\x07\n.bmp");
  // The run succeeds and creates the file under its real name; only the --verbose line shows the
  // name escaped.
  ASSERT_EQ(Run({"--seed", "1", "--size", "4x4", "--verbose", "-o", odd}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "soramika-render: " + Path("a\\x1b]0;t\\x07\\n.bmp") + ": --seed 1\n");
  EXPECT_TRUE(fs::exists(odd));

  // The literal is split so that "arp" is not read as part of the \x1b hex escape, since 'a' is a
  // hex digit.
  EXPECT_EQ(Run({"--type",
                 "w\x1b"
                 "arp"}),
            2);
  // Only the first line is compared, as the usage follows it.
  EXPECT_EQ(err_.str().substr(0, err_.str().find('\n') + 1),
            "soramika-render: --type takes warp, focus, not 'w\\x1barp'\n");
}

// Where the separator is another, a comma or the two bytes of "٫" (U+066B,
// ps_AF), the defaults still draw; texts given are read with that separator.
TEST_F(RenderCommandTest, TheDefaultsDrawWithAnotherSeparator) {
  ASSERT_EQ(Run({"--seed", "5", "-o", Path("point.bmp")}), 0);
  // Each separator is set for the whole process, so every run inside this loop reads and writes
  // numbers with it.
  for (const std::string separator : {",", "٫"}) {
    SCOPED_TRACE("separator: " + separator);
    SetDecimalSeparator(separator);
    const int defaults = Run({"--seed", "5", "-o", Path("defaults.bmp")});
    const int typed =
        Run({"--seed", "5", "-o", Path("typed.bmp"), "2", "2", "3", "3", "1" + separator + "1"});
    // "." reads too, but not beside the other separator.
    const int point = Run({"--seed", "5", "-o", Path("p.bmp"), "2", "2", "3", "3", "1.1"});
    const int both =
        Run({"--seed", "5", "-o", Path("x.bmp"), "2", "2", "3", "3", "1" + separator + "1.1"});
    // Taken right after the "both" run, so it holds that run's refusal.
    const std::string refused = err_.str();
    // Restored before any check, so later runs and tests read with "." again.
    SetDecimalSeparator(".");
    EXPECT_EQ(defaults, 0);
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(point, 0);
    EXPECT_EQ(both, 1);
    EXPECT_EQ(refused, "soramika-render: '1" + separator + "1.1' は浮動小数点数ではありません.\n");
    EXPECT_TRUE(Read(Path("defaults.bmp")) == Read(Path("point.bmp")));
    EXPECT_TRUE(Read(Path("typed.bmp")) == Read(Path("point.bmp")));
    EXPECT_TRUE(Read(Path("p.bmp")) == Read(Path("point.bmp")));
    EXPECT_FALSE(fs::exists(Path("x.bmp")));
    // Removed so that the next separator's checks cannot pass on files left over from this one.
    fs::remove(Path("defaults.bmp"));
    fs::remove(Path("typed.bmp"));
    fs::remove(Path("p.bmp"));
  }
}
