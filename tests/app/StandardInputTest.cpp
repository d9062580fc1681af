// "-" for standard input in --over and --from, and the bounds of what is
// read from a name or a pipe.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "app/render/InputFile.h"
#include "tests/app/ProgramShell.h"
#include "tests/support/TempFolder.h"

namespace {

class StandardInputTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }

  int Shell(const std::string& command, std::string& out) {
    return RunInShell(folder_.Path(""), command, out);
  }

  static bool ProgramReachable() { return ::access(SORAMIKA_RENDER, X_OK) == 0; }

  TempFolder folder_{"soramika-stdin"};
};

}  // namespace

// A photo and a record from a pipe give the very files their names give.
TEST_F(StandardInputTest, OverAndFromReadAPipe) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  std::string out;
  ASSERT_EQ(Shell("$R --seed 3 --size 64x40 -o photo.png --palette fire", out), 0)
      << Read("stderr");
  ASSERT_EQ(Shell("$R --seed 4 --over photo.png -o named.png", out), 0) << Read("stderr");
  ASSERT_EQ(Shell("cat photo.png | $R --seed 4 --over - -o piped.png", out), 0) << Read("stderr");
  EXPECT_EQ(Read("stderr"), "");
  EXPECT_TRUE(Read("piped.png") == Read("named.png"));

  ASSERT_EQ(Shell("$R --from photo.png -o again.png", out), 0) << Read("stderr");
  ASSERT_EQ(Shell("cat photo.png | $R --from - -o again-piped.png", out), 0) << Read("stderr");
  EXPECT_EQ(Read("stderr"), "");
  EXPECT_TRUE(Read("again-piped.png") == Read("again.png"));
  EXPECT_TRUE(Read("again.png") == Read("photo.png"));

  // Without -o the record is shown, named as the messages name the pipe.
  ASSERT_EQ(Shell("$R --from - < photo.png", out), 0) << Read("stderr");
  EXPECT_EQ(out.rfind("soramika-render: standard input: ", 0), 0u) << out;
  EXPECT_NE(out.find("--seed 3\n"), std::string::npos) << out;
}

// What a pipe holds is checked as a file's is; only one option can read it.
TEST_F(StandardInputTest, WhatStandardInputHoldsIsChecked) {
  if (!ProgramReachable()) GTEST_SKIP() << SORAMIKA_RENDER << " cannot be run by this user";
  const struct {
    const char* command;
    int status;
    const char* message;
  } cases[] = {
      {"$R --over - -o a.png < /dev/null", 1,
       "soramika-render: standard input: not a PNG or JPEG image.\n"},
      {"echo hello | $R --over - -o a.png", 1,
       "soramika-render: standard input: not a PNG or JPEG image.\n"},
      {"$R --from - -o a.png < /dev/null", 1,
       "soramika-render: standard input: not a PNG, GIF, WebP or SVG file.\n"},
      {"$R --over - --from - -o a.png < /dev/null", 2,
       "soramika-render: --over - and --from - cannot both read standard input: give one a "
       "file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::string out;
    EXPECT_EQ(Shell(c.command, out), c.status);
    const std::string err = Read("stderr");
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    EXPECT_FALSE(std::filesystem::exists(Path("a.png")));
  }
}

// The bound on the bytes read, from a pipe and from a file: the last size
// taken and the first refused.
TEST_F(StandardInputTest, TheBoundHoldsForAPipeAndAFile) {
  const std::string bytes(100000, 'x');  // more than a pipe's buffer
  for (const std::uint64_t limit : {bytes.size(), bytes.size() - 1}) {
    SCOPED_TRACE(limit);
    const bool taken = limit == bytes.size();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      std::size_t at = 0;
      for (ssize_t put;
           at < bytes.size() && (put = ::write(ends[1], bytes.data() + at, bytes.size() - at)) > 0;)
        at += static_cast<std::size_t>(put);
      ::close(ends[1]);
    });
    const TInputFile piped = ReadInputFile("-", limit, ends[0]);
    ::close(ends[0]);
    writer.join();
    EXPECT_EQ(piped.shown, "standard input");
    EXPECT_EQ(piped.problem, taken ? "" : "too large");
    EXPECT_TRUE(!taken || piped.bytes == bytes);

    TempFolder::Write(Path("file"), bytes);
    const TInputFile file = ReadInputFile(Path("file"), limit);
    EXPECT_EQ(file.shown, Path("file"));
    EXPECT_EQ(file.problem, taken ? "" : "too large");
    EXPECT_TRUE(!taken || file.bytes == bytes);
  }
  // A name is a regular file: a FIFO is refused at once, writer or none.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadInputFile(Path("fifo"), 10).problem, "not a regular file");
  EXPECT_EQ(ReadInputFile(Path("missing"), 10).problem,
            "cannot be read (No such file or directory)");
}
