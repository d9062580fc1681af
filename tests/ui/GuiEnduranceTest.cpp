// The program's windows under long use, driven through the dialog's buttons:
// Save before the first drawing, Draw pressed many times with saves and a
// refused value in between, and the picture window closed while in use.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/BmpFile.h"
#include "platform/qt/Application.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TempFolder.h"
#include "ui/uCtrl.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

namespace fs = std::filesystem;

namespace {

class GuiEnduranceTest : public testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(frmMain);
    Application->CreateForm(frmMatu);
    Application->CreateForm(frmDialog);
    Application->ShowMainForm();
  }
  void TearDown() override { Application->DestroyForms(); }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Presses a button and answers the boxes it opens: the save dialog with
  // the name given, every message box with OK. Returns the messages shown.
  std::vector<QString> Press(QPushButton* button, const std::string& saveAs = {}) {
    std::vector<QString> messages;
    WithModal([&] { button->click(); },
              [&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                  messages.push_back(box->text());
                  box->button(QMessageBox::Ok)->click();
                } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                  dialog->selectFile(QString::fromStdString(saveAs));
                  static_cast<QDialog*>(dialog)->accept();
                } else {
                  modal->close();
                }
              });
    return messages;
  }

  void UseThenClose(bool duringDraw);

  static std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TempFolder folder_{"soramika-gui"};
};

}  // namespace

TEST_F(GuiEnduranceTest, DrawPressedRepeatedlyWithSavesInBetween) {
  EXPECT_TRUE(Press(frmDialog->btnSave, Path("before.bmp")).empty());
  EXPECT_FALSE(fs::exists(Path("before.bmp")));

  for (int i = 1; i <= 60; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Press(frmDialog->btnDraw).empty());
    EXPECT_FALSE(frmMatu->isVisible());
    if (i % 10 == 0) {
      ASSERT_TRUE(Press(frmDialog->btnSave, Path("picture.bmp")).empty());
      EXPECT_EQ(FileBytes(Path("picture.bmp")), EncodeBmp(*frmMain->Image->Picture().Bitmap()));
    }
    if (i % 20 == 0) {
      // A refused value leaves the picture as it was and the program usable.
      const std::vector<std::uint8_t> before = EncodeBmp(*frmMain->Image->Picture().Bitmap());
      frmDialog->Grid.SetCells(1, 4, "abc");
      const std::vector<QString> shown = Press(frmDialog->btnDraw);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], "'abc' は浮動小数点数ではありません.");
      EXPECT_FALSE(frmMatu->isVisible());
      EXPECT_EQ(EncodeBmp(*frmMain->Image->Picture().Bitmap()), before);
      frmDialog->Grid.SetCells(1, 4, "1.1");
    }
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.bmp"});
}

// A typed text with a NUL byte in it is quoted whole in the error report.
TEST_F(GuiEnduranceTest, TheErrorReportQuotesTheWholeText) {
  const std::string text(
      "1\0"
      "2",
      3);
  frmDialog->Grid.SetCells(1, 4, text);
  const std::vector<QString> shown = Press(frmDialog->btnDraw);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], QString::fromStdString("'" + text + "' は浮動小数点数ではありません."));
}

// Draws and saves, then closes the picture window, from inside a Draw command
// or after it; the message loop ends and every window is destroyed.
void GuiEnduranceTest::UseThenClose(bool duringDraw) {
  bool drawing = false;
  QTimer::singleShot(0, [&] {
    Press(frmDialog->btnDraw);
    Press(frmDialog->btnSave, Path("last.bmp"));
    if (duringDraw) {
      // Long enough to watch: the waiting window's showing runs the loop.
      frmDialog->Grid.SetCells(1, 4, "1.001");
      QTimer::singleShot(0, [&] {
        drawing = frmMatu->isVisible();
        frmMain->close();
      });
    } else {
      frmMain->close();
    }
    Press(frmDialog->btnDraw);
  });
  Application->Run();
  EXPECT_EQ(drawing, duringDraw);
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(frmMatu, nullptr);
  EXPECT_EQ(frmDialog, nullptr);
  EXPECT_EQ(fs::file_size(Path("last.bmp")), 768054u);
}

TEST_F(GuiEnduranceTest, ClosingThePictureWindowDuringADrawEndsTheProgram) { UseThenClose(true); }

TEST_F(GuiEnduranceTest, ClosingThePictureWindowAfterUseEndsTheProgram) { UseThenClose(false); }
