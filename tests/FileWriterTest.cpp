/*
 * Tests for WriteFileReplacing and TPicture::SaveToFile, each run in a fresh directory of its own
 * under the system's temporary directory. The fixture makes and removes that directory, reads and
 * writes whole files as bytes, and lists what the directory holds, so that a test can check that
 * no temporary file is left behind. TScopedWriteFunction puts a write function of the test's own
 * in place for the duration of a test, to force short or failing writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Picture.h"

namespace fs = std::filesystem;

namespace {

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep concurrent runs and tests apart; anything left from
    // an earlier run is removed first.
    dir_ = fs::temp_directory_path() /
           ("soramika-fw-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir_;
};

// A view over the string's own bytes, not a copy, so the string must outlive the call that takes
// it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST_F(FileWriterTest, ReplacesAFileKeepingItsPermissionBits) {
  const std::string target = Path("picture.bmp");
  Write(target, "old contents that are longer");
  ::chmod(target.c_str(), 0640);
  WriteFileReplacing(target, Bytes("new"));
  EXPECT_EQ(Read(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Only the target is left: nothing else remains in the directory beside it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(FileWriterTest, FollowsASymbolicLink) {
  Write(Path("real.bmp"), "old");
  fs::create_symlink("real.bmp", Path("link.bmp"));
  WriteFileReplacing(Path("link.bmp"), Bytes("new"));
  EXPECT_TRUE(fs::is_symlink(Path("link.bmp")));
  EXPECT_EQ(Read(Path("real.bmp")), "new");
}

TEST_F(FileWriterTest, ShortWritesAreContinued) {
  // Every call writes at most one byte, so the writer must keep calling until all 13 bytes are in.
  TScopedWriteFunction oneByte([](int fd, const void* data, std::size_t) {
    return ::write(fd, data, 1);
  });
  WriteFileReplacing(Path("a"), Bytes("several bytes"));
  EXPECT_EQ(Read(Path("a")), "several bytes");
}

TEST_F(FileWriterTest, NamesThatCannotBeCreatedRaiseTheCreateError) {
  fs::create_directory(Path("folder"));
  // A path in a missing folder, an existing folder, and an empty name.
  for (const std::string& name : {Path("missing/x.bmp"), Path("folder"), std::string()}) {
    try {
      WriteFileReplacing(name, Bytes("x"));
      FAIL() << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
    }
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

TEST_F(FileWriterTest, AFailingWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = Path("picture.bmp");
  Write(target, "old");
  std::size_t written = 0;
  // Lets four bytes through over however many calls, then fails every later call with ENOSPC.
  TScopedWriteFunction failAfterFour([&](int fd, const void* data, std::size_t size) -> ssize_t {
    if (written >= 4) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 4 - written));
    written += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
    return n;
  });
  try {
    WriteFileReplacing(target, Bytes("new and much longer"));
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(FileWriterTest, AnEmptyPictureWritesNothing) {
  TPicture picture;
  picture.SaveToFile(Path("empty.bmp"));
  EXPECT_TRUE(Entries().empty());
  picture.NewBitmap(640, 400);
  picture.SaveToFile(Path("name-without-extension"));
  // 640 × 400 × 3 is 768000 bytes, plus 54 makes 768054; a name without an extension is still
  // written.
  EXPECT_EQ(fs::file_size(Path("name-without-extension")), 768054u);
}
