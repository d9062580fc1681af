#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class RenderCommandTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunRender(args, out_, err_, false);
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
  EXPECT_EQ(a.size(), 768054u);
  EXPECT_EQ(a, Read(Path("b.bmp")));
  EXPECT_NE(a, Read(Path("c.bmp")));

  std::istringstream trace(Read(Path("a.txt")));
  int m, k, n, wedges = 0;
  while (trace >> m >> k >> n) {
    ++wedges;
    EXPECT_TRUE(m >= 0 && m < 2 && k >= 0 && k < 32 && n >= 0 && n < 3);
  }
  EXPECT_GE(wedges, 180);
  EXPECT_LE(wedges, 289);
}

TEST_F(RenderCommandTest, ValueTextsGoThroughTheTable) {
  ASSERT_EQ(Run({"--seed", "1", "-o", Path("a.bmp"), "2", "2", "3", "3", "1.1"}), 0);
  ASSERT_EQ(Run({"--seed", "1", "-o", Path("b.bmp")}), 0);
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
  const Case cases[] = {
      {{"2", "2", "3", "3", "abc"}, "'abc' は浮動小数点数ではありません.\n"},
      {{"2", "2.5", "3", "3", "1.1"}, "'2.5' は整数ではありません.\n"},
      {{"2", "2", "3", "3", "1"}, "f:ワープ速度 は 1 より大きいか -1 より小さくしてください.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", Path("x.bmp"), "--trace", Path("x.txt")};
    args.insert(args.end(), c.texts.begin(), c.texts.end());
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(err_.str(), c.message);
    EXPECT_FALSE(fs::exists(Path("x.bmp")));
    EXPECT_FALSE(fs::exists(Path("x.txt")));
  }
  EXPECT_EQ(Run({"-o", Path("missing/x.bmp")}), 1);
  EXPECT_EQ(err_.str(), "ファイル " + Path("missing/x.bmp") + " を作成できません.\n");
}

TEST_F(RenderCommandTest, UsageErrorsHelpAndVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--seed"}, {"--seed", "-1"}, {"--seed", "18446744073709551616"},
        {"--seed", "7x"}, {"--colour"}, {"-o"}, {"1", "2", "3"}, {"1", "2", "3", "4", "5", "6"}}) {
    EXPECT_EQ(Run(args), 2) << args[0];
    EXPECT_NE(err_.str().find("Usage: soramika-render"), std::string::npos);
  }
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str(), "soramika-render 1.0.0.0\n");
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("--trace FILE"), std::string::npos);
}
