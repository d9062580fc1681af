#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include "platform/Exceptions.h"

#include "tests/ui/ProgramFixture.h"

namespace {

// Black with many pixels of pure red or pure green.
bool IsWarpPicture(const QImage& picture) {
  if (picture.size() != QSize(640, 400)) return false;
  int black = 0;
  int coloured = 0;
  for (int y = 0; y < picture.height(); y += 3) {
    for (int x = 0; x < picture.width(); x += 3) {
      const QRgb p = picture.pixel(x, y);
      if (qBlue(p) != 0 || (qRed(p) != 0 && qGreen(p) != 0)) return false;
      ++(p == qRgb(0, 0, 0) ? black : coloured);
    }
  }
  return black > 2000 && coloured > 2000;
}

}  // namespace

class DrawTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Application->ShowMainForm();
  }
  // Clicks Draw and returns the error boxes it opened.
  std::vector<ShownBox> ClickDraw() {
    return ErrorBoxes([] { QTest::mouseClick(frmDialog->btnDraw, Qt::LeftButton); });
  }
};

TEST_F(DrawTest, DrawShowsTheWaitingWindowWithItsProgressAndThenThePicture) {
  const int paintsBefore = frmMatu->barView->Paints();
  std::vector<int> positions;
  frmMatu->bar.OnChange = [&, bound = frmMatu->bar.OnChange] {
    bound();
    positions.push_back(frmMatu->bar.Position());
    EXPECT_TRUE(frmMatu->isVisible());
  };
  log_.clear();
  EXPECT_TRUE(ClickDraw().empty());
  EXPECT_EQ(log_, (std::vector<std::string>{"show matu", "hide matu"}));
  EXPECT_EQ(frmMatu->bar.Min(), 0);
  EXPECT_EQ(frmMatu->bar.Max(), 628);
  EXPECT_EQ(frmMatu->barView->maximum(), 628);
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_GT(positions.back(), 600);
  // The default drawing is too short to watch: the window was shown without
  // waiting for the screen, so the bar had no chance to paint.
  EXPECT_EQ(frmMatu->barView->Paints(), paintsBefore);

  const QImage first = PictureImage();
  EXPECT_TRUE(IsWarpPicture(first));
  QApplication::processEvents();
  EXPECT_EQ(frmMain->Image->grab().toImage().convertToFormat(QImage::Format_RGB32), first);

  // Alt+D draws again: a new picture on the same bitmap.
  const TBitmap* bitmap = frmMain->Image->Picture().Bitmap();
  QApplication::setActiveWindow(frmDialog);
  QTest::keyClick(frmDialog, Qt::Key_D, Qt::AltModifier);
  // The button shows itself pressed for a moment, then clicks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return PictureImage() != first; }, 2000));
  EXPECT_EQ(frmMain->Image->Picture().Bitmap(), bitmap);
  EXPECT_TRUE(IsWarpPicture(PictureImage()));
  EXPECT_FALSE(frmMatu->isVisible());
}

// The waiting window is on the screen at every change of the bar, or at none.
TEST_F(DrawTest, OnlyADrawingLongEnoughToWatchWaitsForTheWaitingWindow) {
  struct Case {
    std::vector<QString> texts;
    bool waits;
  };
  const std::vector<Case> cases = {
      {{"2", "2", "3", "3", "1.1"}, false},    {{"2", "2", "3", "3", "1.01"}, false},
      {{"800", "2", "3", "3", "1.01"}, false}, {{"2", "2", "3", "3", "1.001"}, true},
      {{"2", "2", "3", "3", "1.1"}, false},
  };
  std::vector<bool> exposed;
  frmMatu->bar.OnChange = [&, bound = frmMatu->bar.OnChange] {
    bound();
    exposed.push_back(frmMatu->windowHandle()->isExposed());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[4].toStdString() + " " + c.texts[0].toStdString());
    for (int row = 0; row < 5; ++row) SetGridText(row, 1, c.texts[row]);
    // The message loop runs between two presses.
    QApplication::processEvents();
    exposed.clear();
    log_.clear();
    EXPECT_TRUE(ClickDraw().empty());
    EXPECT_EQ(log_, (std::vector<std::string>{"show matu", "hide matu"}));
    ASSERT_FALSE(exposed.empty());
    EXPECT_EQ(std::count(exposed.begin(), exposed.end(), c.waits), std::ssize(exposed));
    EXPECT_FALSE(frmMatu->isVisible());
  }
}

TEST_F(DrawTest, AWatchedDrawingRepaintsTheBarAsItGoes) {
  // A short drawing first: the bar is not on the screen, its shown value
  // follows at the next showing.
  EXPECT_TRUE(ClickDraw().empty());
  QApplication::processEvents();
  ASSERT_GT(frmMatu->bar.Position(), 600);
  frmMatu->show();
  EXPECT_EQ(frmMatu->barView->value(), frmMatu->bar.Position());
  frmMatu->hide();
  SetGridText(4, 1, "1.001");
  int shownOthers = 0;
  frmMatu->bar.OnChange = [&, bound = frmMatu->bar.OnChange] {
    bound();
    shownOthers += frmMatu->barView->value() != frmMatu->bar.Position();
  };
  const int paintsBefore = frmMatu->barView->Paints();
  EXPECT_TRUE(ClickDraw().empty());
  EXPECT_EQ(shownOthers, 0);
  // About once per pixel of bar length.
  const int paints = frmMatu->barView->Paints() - paintsBefore;
  EXPECT_GT(paints, 100);
  EXPECT_LE(paints, frmMatu->barView->width() + 5);
  EXPECT_TRUE(IsWarpPicture(PictureImage()));
}

TEST_F(DrawTest, ABadValueIsReportedAndLeavesThePictureAndNoWaitingWindow) {
  struct Case {
    int row;
    QString text;
    QString message;
  };
  const std::vector<Case> cases = {
      {4, "abc", "'abc' は浮動小数点数ではありません."},
      {0, "", "'' は浮動小数点数ではありません."},
      {1, "1.5", "'1.5' は整数ではありません."},
      {3, " 3 ", "' 3 ' は整数ではありません."},
      // Quoted exactly: markup stays text, a control byte stays the byte.
      {4, "<b>1</b>\x1b[2J", "'<b>1</b>\x1b[2J' は浮動小数点数ではありません."},
      {1, "<img src=x>", "'<img src=x>' は整数ではありません."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ClickDraw().empty());
    const QImage before = PictureImage();
    SCOPED_TRACE(c.text.toStdString());
    const QString good = GridCell(c.row, 1).data().toString();
    SetGridText(c.row, 1, c.text);
    log_.clear();
    const std::vector<ShownBox> boxes = ClickDraw();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ui_tests");
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(boxes[0].modal);
    EXPECT_TRUE(boxes[0].plain);
    EXPECT_EQ(log_, (std::vector<std::string>{"show matu", "hide matu"}));
    EXPECT_EQ(frmMatu->bar.Max(), 628);
    EXPECT_EQ(PictureImage(), before);
    // Corrected, it draws again.
    SetGridText(c.row, 1, good);
    EXPECT_TRUE(ClickDraw().empty());
    EXPECT_NE(PictureImage(), before);
  }
}

TEST_F(DrawTest, NothingHappensWhenTheComboTextIsTypedOver) {
  QTest::keyClicks(frmDialog->Combobox->lineEdit(), "z");
  ASSERT_EQ(frmDialog->Combobox->ItemIndex(), -1);
  log_.clear();
  EXPECT_TRUE(ClickDraw().empty());
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(frmMain->Image->Picture().Empty());
}

TEST_F(DrawTest, SizeFieldsChangeNothingInTheDrawing) {
  frmDialog->edScreenWidth->setText("100");
  frmDialog->edScreenHeight->setText("abc");
  EXPECT_TRUE(ClickDraw().empty());
  const TBitmap* bitmap = frmMain->Image->Picture().Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 640);
  EXPECT_EQ(bitmap->Height(), 400);
}

TEST_F(DrawTest, HandlerExceptionsEndAtTheErrorReport) {
  const std::vector<ShownBox> boxes = ErrorBoxes([] {
    Dispatch([] { throw EFCreateError("/x/y.bmp"); });
    Dispatch([] { throw std::runtime_error("plain"); });
  });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "ファイル /x/y.bmp を作成できません.");
  EXPECT_EQ(boxes[1].text, "plain.");
}
