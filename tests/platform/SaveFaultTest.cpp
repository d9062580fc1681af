// Saving a picture under faults, through TPicture::SaveToFile: every failure
// raises the user's message and leaves no temporary file behind; the old file
// stays byte for byte as it was, but for a write that fails once a rewrite in
// place has begun.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileWriter.h"
#include "platform/Picture.h"
#include "tests/support/FailingWrite.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBmpSize = 768054;  // 640 × 400 at 24 bits
const std::string kOld = "the previous picture, which must survive";

class SaveFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { picture_.NewBitmap(640, 400); }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.Dir().c_str(), MNT_DETACH);
    fs::permissions(folder_.Dir(), fs::perms::owner_all, fs::perm_options::add);
  }

  // Mounts a small tmpfs over the folder; false where mounting is not allowed.
  bool MountTmpfs(const std::string& options) {
    mounted_ = ::mount("tmpfs", folder_.Dir().c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }
  bool RemountReadOnly() {
    return ::mount(nullptr, folder_.Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void WriteOld(const std::string& name = "old.bmp") const { TempFolder::Write(Path(name), kOld); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }
  std::vector<std::string> Entries() const { return folder_.Entries(); }

  // Saves under name and expects the create error naming it.
  void ExpectCreateError(const std::string& name) {
    try {
      picture_.SaveToFile(Path(name));
      ADD_FAILURE() << name << " was saved";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "ファイル " + Path(name) + " を作成できません");
    }
  }
  void ExpectWriteError(const std::string& name) {
    try {
      picture_.SaveToFile(Path(name));
      ADD_FAILURE() << name << " was saved";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
    }
  }

  TempFolder folder_{"soramika-save"};
  bool mounted_ = false;
  TPicture picture_;
};

}  // namespace

TEST_F(SaveFaultTest, AWriterFailingPartWayKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::size_t limit;
    int error;
  };
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    for (const Case& c : {Case{"disk full before the first byte", 0, ENOSPC},
                          Case{"disk full after the headers", 54, ENOSPC},
                          Case{"disk full one byte short", kBmpSize - 1, ENOSPC},
                          Case{"I/O error in the middle", kBmpSize / 2, EIO},
                          Case{"quota exceeded", 4096, EDQUOT}}) {
      SCOPED_TRACE(c.what);
      WriteOld();
      TScopedSaveCalls fault({FailAfter(c.limit, c.error), {}, named});
      ExpectWriteError("old.bmp");
      EXPECT_EQ(Read("old.bmp"), kOld);
      EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
    }
  }
}

// A close that fails (as on a network file system that reports a lost write
// only then) is a failed write, and the temporary goes.
TEST_F(SaveFaultTest, AFailingCloseKeepsTheOldFileAndLeavesNoTemporary) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    WriteOld();
    int closes = 0;
    TScopedSaveCalls fault({{},
                            [&](int fd) {
                              ++closes;
                              ::close(fd);
                              errno = EIO;
                              return -1;
                            },
                            named});
    ExpectWriteError("old.bmp");
    ExpectWriteError("new.bmp");
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(Read("old.bmp"), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
  }
}

// The temporary lies in the target's folder, so that renaming it never
// crosses file systems; seen through the descriptor each write goes to.
TEST_F(SaveFaultTest, TheTemporaryIsMadeInTheTargetsFolder) {
  fs::create_directory(Path("sub"));
  const std::string folder = fs::canonical(Path("sub")).string() + "/";
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    TempFolder::Write(Path("sub/old.bmp"), kOld);
    std::vector<std::string> writtenTo;
    TScopedSaveCalls watch({[&](int fd, const void* data, std::size_t size) {
                              writtenTo.push_back(
                                  fs::read_symlink("/proc/self/fd/" + std::to_string(fd)));
                              return ::write(fd, data, size);
                            },
                            {},
                            named});
    for (const char* name : {"sub/old.bmp", "sub/new.bmp"}) {
      writtenTo.clear();
      picture_.SaveToFile(Path(name));
      ASSERT_FALSE(writtenTo.empty());
      for (const std::string& path : writtenTo) {
        EXPECT_EQ(path.substr(0, folder.size()), folder) << name;
        EXPECT_EQ(path.find('/', folder.size()), std::string::npos) << path;
      }
    }
    EXPECT_EQ(fs::file_size(Path("sub/old.bmp")), kBmpSize);
    fs::remove(Path("sub/new.bmp"));
  }
}

// A file with a second name is rewritten in place: the space is reserved
// first, so that a disk too full for the new picture leaves the old file whole.
TEST_F(SaveFaultTest, AFullDiskLeavesAFileRewrittenInPlaceWhole) {
  if (!MountTmpfs("size=256k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteOld();
  fs::create_hard_link(Path("old.bmp"), Path("other.bmp"));
  ExpectWriteError("old.bmp");
  for (const char* name : {"old.bmp", "other.bmp"}) EXPECT_EQ(Read(name), kOld) << name;
  EXPECT_EQ(fs::hard_link_count(Path("old.bmp")), 2u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"old.bmp", "other.bmp"}));
}

// The new bytes go after the old end first; a write failing there cuts them
// off again. One failing after they are all in place, while they are copied
// over the old bytes, leaves the file as far as it was written, still under
// both names.
TEST_F(SaveFaultTest, AFailingWriteInPlaceIsTheWriteError) {
  WriteOld();
  fs::create_hard_link(Path("old.bmp"), Path("other.bmp"));
  {
    TScopedWriteFunction fault(FailAfter(kBmpSize - 1000, EIO));
    ExpectWriteError("old.bmp");
    EXPECT_EQ(Read("old.bmp"), kOld);
  }
  TScopedWriteFunction fault(FailAfter(kBmpSize + 1000, EIO));
  ExpectWriteError("old.bmp");
  EXPECT_EQ(fs::hard_link_count(Path("old.bmp")), 2u);
  EXPECT_EQ(Read("old.bmp"), Read("other.bmp"));
  EXPECT_EQ(Read("old.bmp").substr(0, 2), "BM");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"old.bmp", "other.bmp"}));
}

// A write that writes nothing is taken for a full disk.
TEST_F(SaveFaultTest, AWriteThatWritesNothingIsAnError) {
  WriteOld();
  TScopedWriteFunction stuck([](int, const void*, std::size_t) -> ssize_t { return 0; });
  ExpectWriteError("old.bmp");
  try {
    WriteFile(Path("old.bmp"), std::vector<std::uint8_t>(10));
    ADD_FAILURE() << "saved";
  } catch (const ESaveWriteError& e) {
    EXPECT_EQ(e.Reason(), ENOSPC);
  }
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SaveFaultTest, AnInterruptedWriteIsRetried) {
  WriteOld();
  bool interrupted = false;
  TScopedWriteFunction once([&](int fd, const void* data, std::size_t size) -> ssize_t {
    if (!interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, size);
  });
  picture_.SaveToFile(Path("old.bmp"));
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(fs::file_size(Path("old.bmp")), kBmpSize);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

// After the last of the bytes is written, in however many writes, the
// temporary's descriptor is swapped for a pipe, on which fsync(2) fails.
TEST_F(SaveFaultTest, AFailingFlushKeepsTheOldFile) {
  WriteOld();
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::size_t written = 0;
  TScopedWriteFunction swap([&](int fd, const void* data, std::size_t size) -> ssize_t {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (written == kBmpSize) ::dup2(pipeEnds[1], fd);
    return n;
  });
  ExpectWriteError("old.bmp");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

// A writable file in the folder is rewritten in place; a new name cannot be made.
TEST_F(SaveFaultTest, AFolderWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteOld();
  fs::permissions(folder_.Dir(), fs::perms::owner_read | fs::perms::owner_exec);
  ExpectCreateError("new.bmp");
  picture_.SaveToFile(Path("old.bmp"));
  fs::permissions(folder_.Dir(), fs::perms::owner_all);
  EXPECT_EQ(fs::file_size(Path("old.bmp")), kBmpSize);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SaveFaultTest, AReadOnlyFileInAWritableFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  WriteOld();
  fs::permissions(Path("old.bmp"), fs::perms::owner_read);
  ExpectCreateError("old.bmp");
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SaveFaultTest, AReadOnlyFileSystem) {
  if (!MountTmpfs("size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteOld();
  ASSERT_TRUE(RemountReadOnly());
  ExpectCreateError("old.bmp");
  ExpectCreateError("new.bmp");
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SaveFaultTest, AFullDisk) {
  // Room for the old file, not for the new picture beside it.
  if (!MountTmpfs("size=256k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteOld();
  ExpectWriteError("old.bmp");
  ExpectWriteError("new.bmp");
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(SaveFaultTest, NoFreeInodeForTheTemporaryFile) {
  // The root folder and the old file take both inodes.
  if (!MountTmpfs("size=2m,nr_inodes=2")) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteOld();
  ASSERT_EQ(Read("old.bmp"), kOld);
  ExpectCreateError("old.bmp");
  EXPECT_EQ(Read("old.bmp"), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

// The temporary file's name must stay within the folder's name length limit
// for every name that can itself be created.
TEST_F(SaveFaultTest, TheLongestNamesCanBeSaved) {
  const auto nameMax = static_cast<std::size_t>(::pathconf(folder_.Dir().c_str(), _PC_NAME_MAX));
  for (const std::size_t length : {nameMax - 8, nameMax}) {
    const std::string name(length, 'n');
    WriteOld(name);
    picture_.SaveToFile(Path(name));
    EXPECT_EQ(fs::file_size(Path(name)), kBmpSize) << length;
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    fs::remove(Path(name));
  }
  ExpectCreateError(std::string(nameMax + 1, 'n'));
  EXPECT_TRUE(Entries().empty());
}
