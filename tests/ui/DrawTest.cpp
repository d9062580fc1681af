#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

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
  const int paintsBefore = frmMatu->bar->Paints();
  std::vector<int> positions;
  frmMatu->bar->OnChange = [&, bound = frmMatu->bar->OnChange] {
    bound();
    positions.push_back(frmMatu->bar->Position());
    EXPECT_TRUE(frmMatu->isVisible());
  };
  log_.clear();
  EXPECT_TRUE(ClickDraw().empty());
  EXPECT_EQ(log_, (std::vector<std::string>{"show matu", "hide matu"}));
  EXPECT_EQ(frmMatu->bar->Min(), 0);
  EXPECT_EQ(frmMatu->bar->Max(), 628);
  EXPECT_EQ(frmMatu->bar->maximum(), 628);
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_GT(positions.back(), 600);
  // Repainted while drawing, about once per pixel of bar length.
  const int paints = frmMatu->bar->Paints() - paintsBefore;
  EXPECT_GT(paints, 100);
  EXPECT_LE(paints, frmMatu->bar->width() + 5);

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
  };
  TStringGridView& g = *frmDialog->Grid;
  for (const Case& c : cases) {
    ASSERT_TRUE(ClickDraw().empty());
    const QImage before = PictureImage();
    SCOPED_TRACE(c.text.toStdString());
    const QString good = g.item(c.row, 1)->text();
    g.item(c.row, 1)->setText(c.text);
    log_.clear();
    const std::vector<ShownBox> boxes = ClickDraw();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ui_tests");
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(boxes[0].modal);
    EXPECT_EQ(log_, (std::vector<std::string>{"show matu", "hide matu"}));
    EXPECT_EQ(frmMatu->bar->Max(), 628);
    EXPECT_EQ(PictureImage(), before);
    // Corrected, it draws again.
    g.item(c.row, 1)->setText(good);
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

namespace {

// Milliseconds since the process started, to the clock tick.
double SinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string field;
  for (int i = 0; i < 22 && stat >> field; ++i) {
  }
  timespec now {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const double started = std::stod(field) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - started;
}

}  // namespace

// Prints how long a Draw takes from the click to the painted picture, and the
// start-up to the controller on the screen; no bound is asserted. Run alone
// for the start-up figure.
TEST(Measure, DrawAndStartUpTimes) {
  QElapsedTimer timer;
  timer.start();
  Application->CreateForm(frmMain);
  Application->CreateForm(frmMatu);
  Application->CreateForm(frmDialog);
  const qint64 startUp = timer.nsecsElapsed();
  const double sinceStart = SinceProcessStart();
  Application->ShowMainForm();
  QApplication::processEvents();

  std::vector<double> draws;
  for (int i = 0; i < 10; ++i) {
    timer.restart();
    frmDialog->btnDraw->click();
    frmMain->Image->repaint();
    draws.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(draws.begin(), draws.end());
  std::cout << "windows created, controller shown: " << startUp / 1e6 << " ms ("
            << sinceStart << " ms since the process started)\n"
            << "Draw, click to painted picture: median " << draws[draws.size() / 2]
            << " ms, max " << draws.back() << " ms\n";
  Application->DestroyForms();
}
