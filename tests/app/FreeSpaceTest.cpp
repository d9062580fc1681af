// The free space the renderer counts where a file goes: the blocks an
// ordinary user may still take (f_bavail), those reserved for root too
// (f_bfree) only for root, each of f_frsize bytes.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "app/render/OutputBudget.h"
#include "app/render/RenderOptions.h"
#include "drawing/DWarp.h"
#include "platform/FileWriter.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uid_t kRoot = 0, kUser = 65534;

// A file system of blocks of one byte (fragments; its blocks are larger)
// with free blocks, available of them to an ordinary user, as seen by user.
TSpaceCalls Space(uid_t user, fsblkcnt_t available, fsblkcnt_t free) {
  return {[=](const char*, struct statvfs* vfs) {
            *vfs = {};
            vfs->f_bsize = 4096;
            vfs->f_frsize = 1;
            vfs->f_blocks = free + 1000000;
            vfs->f_bfree = free;
            vfs->f_bavail = available;
            return 0;
          },
          [user] { return user; }};
}

}  // namespace

// What MeasureBatchRoom counts for a new name and for a file that exists.
TEST(OutputBudgetFreeSpace, AnOrdinaryUserCountsOnlyTheAvailableBlocks) {
  const TempFolder folder("soramika-space");
  TempFolder::Write(folder.Path("old.bmp"), "old");
  for (const char* name : {"new.bmp", "old.bmp"})
    for (const uid_t user : {kRoot, kUser}) {
      SCOPED_TRACE(std::string(name) + (user == kRoot ? " as root" : " as a user"));
      const TScopedSpaceCalls space(Space(user, 100, 1000));
      const std::vector<std::string> names = {folder.Path(name)};
      EXPECT_EQ(MeasureBatchRoom(names).disk, user == kRoot ? 1000 : 100);
    }
}

// A picture whose bytes just fit is accepted, one byte less is refused:
// in the available blocks for a user, whatever root could still take; in
// all free blocks for root.
TEST(OutputBudgetFreeSpace, APictureFitsTheSpaceOfWhoeverSavesIt) {
  const TempFolder folder("soramika-space");
  const std::vector<std::string> names = {folder.Path("out.bmp")};
  RenderOptions options;
  const std::vector<std::string> args = {"--seed", "1", "-o", names[0]};
  std::vector<std::string> parsed;
  ASSERT_EQ(ParseRenderOptions(args, options, parsed), "");
  ASSERT_EQ(parsed, names);
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  options.SetUpGrid(warp, grid);
  const auto bytes = static_cast<fsblkcnt_t>(
      EstimatePictureCost(grid, options.Kind().Estimate(grid, options.width, options.height),
                          options)
          .bytes);
  ASSERT_GT(bytes, 1000u);
  constexpr fsblkcnt_t kPlenty = std::numeric_limits<std::uint32_t>::max();
  const struct {
    const char* what;
    uid_t user;
    fsblkcnt_t available, free;
    bool accepted;
  } cases[] = {
      {"a user, just enough", kUser, bytes, kPlenty, true},
      {"a user, a byte short though root has plenty", kUser, bytes - 1, kPlenty, false},
      {"root, just enough of the reserved blocks", kRoot, 0, bytes, true},
      {"root, a byte short", kRoot, bytes - 1, bytes - 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TScopedSpaceCalls space(Space(c.user, c.available, c.free));
    int reason = 0;
    try {
      CheckOutputBudget(grid, options, names);
    } catch (const ESaveCreateError& e) {
      reason = e.Reason();
    }
    EXPECT_EQ(reason, c.accepted ? 0 : ENOSPC);
  }
}
