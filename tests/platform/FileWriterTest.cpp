#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Picture.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileWriterTest : public ::testing::Test {
 protected:
  TempFolder folder_{"soramika-fw"};
};

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST_F(FileWriterTest, ReplacesAFileKeepingItsPermissionBits) {
  const std::string target = folder_.Path("picture.bmp");
  TempFolder::Write(target, "old contents that are longer");
  ::chmod(target.c_str(), 0640);
  WriteFileReplacing(target, Bytes("new"));
  EXPECT_EQ(TempFolder::Read(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(FileWriterTest, FollowsASymbolicLink) {
  TempFolder::Write(folder_.Path("real.bmp"), "old");
  fs::create_symlink("real.bmp", folder_.Path("link.bmp"));
  WriteFileReplacing(folder_.Path("link.bmp"), Bytes("new"));
  EXPECT_TRUE(fs::is_symlink(folder_.Path("link.bmp")));
  EXPECT_EQ(TempFolder::Read(folder_.Path("real.bmp")), "new");
}

TEST_F(FileWriterTest, ShortWritesAreContinued) {
  TScopedWriteFunction oneByte([](int fd, const void* data, std::size_t) {
    return ::write(fd, data, 1);
  });
  WriteFileReplacing(folder_.Path("a"), Bytes("several bytes"));
  EXPECT_EQ(TempFolder::Read(folder_.Path("a")), "several bytes");
}

TEST_F(FileWriterTest, NamesThatCannotBeCreatedRaiseTheCreateError) {
  fs::create_directory(folder_.Path("folder"));
  for (const std::string& name :
       {folder_.Path("missing/x.bmp"), folder_.Path("folder"), std::string()}) {
    try {
      WriteFileReplacing(name, Bytes("x"));
      FAIL() << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
    }
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"folder"});
}

TEST_F(FileWriterTest, AFailingWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = folder_.Path("picture.bmp");
  TempFolder::Write(target, "old");
  std::size_t written = 0;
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
  EXPECT_EQ(TempFolder::Read(target), "old");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(FileWriterTest, AnEmptyPictureWritesNothing) {
  TPicture picture;
  picture.SaveToFile(folder_.Path("empty.bmp"));
  EXPECT_TRUE(folder_.Entries().empty());
  picture.NewBitmap(640, 400);
  picture.SaveToFile(folder_.Path("name-without-extension"));
  EXPECT_EQ(fs::file_size(folder_.Path("name-without-extension")), 768054u);
}
