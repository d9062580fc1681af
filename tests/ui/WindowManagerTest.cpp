// The windows under a real X window manager: run by check-displays.sh on Xvfb
// with openbox, skipped on any other platform.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <optional>

#include "tests/ui/ProgramFixture.h"

namespace {

// Records the window's place the first time it is on the screen.
class TFirstExposure : public QObject {
 public:
  explicit TFirstExposure(QWidget* window) : window_(window) {}
  std::optional<QRect> geometry;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose && !geometry && window_->windowHandle()->isExposed())
      geometry = window_->geometry();
    return false;
  }

 private:
  QWidget* window_;
};

// The window's outer frame, the window manager's, centred on its screen.
void ExpectCentredByItsFrame(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  ASSERT_NE(frame.size(), window.size()) << "the window manager drew no frame";
  const QRect screen = window.screen()->geometry();
  EXPECT_EQ(frame.x(), screen.x() + (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.y(), screen.y() + (screen.height() - frame.height()) / 2);
}

}  // namespace

TEST_F(ProgramTest, WaitingWindowIsMappedCentredByItsFrameAndStaysThere) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  Application->ShowMainForm();
  frmMatu->WaitForScreenOnShow(true);
  frmMatu->winId();  // the window handle, to watch before the first showing
  TFirstExposure first(frmMatu);
  frmMatu->windowHandle()->installEventFilter(&first);
  frmMatu->show();
  ASSERT_TRUE(frmMatu->windowHandle()->isExposed());
  QTest::qWait(300);

  // Moved after its first mapping, the window would leave its old frame on
  // the windows below until a long drawing ends.
  ASSERT_TRUE(first.geometry.has_value());
  EXPECT_EQ(frmMatu->geometry(), *first.geometry);
  ExpectCentredByItsFrame(*frmMatu);
}

// A drawing too short to watch hides the window before the window manager
// has told its frame: the first place is still made by the outer size.
TEST_F(ProgramTest, WaitingWindowAfterAShortDrawingIsCentredByItsFrame) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  Application->ShowMainForm();
  frmMatu->WaitForScreenOnShow(false);
  frmMatu->show();
  frmMatu->hide();
  QTest::qWait(300);
  frmMatu->WaitForScreenOnShow(true);
  frmMatu->show();
  ASSERT_TRUE(frmMatu->windowHandle()->isExposed());
  QTest::qWait(300);
  ExpectCentredByItsFrame(*frmMatu);
}

// Under a window manager that hands the activation to another window when a
// window goes: the report gives it back to the controller, and minimising
// the picture window takes the controller along and brings it back active.
TEST_F(ProgramTest, TheControllerIsActiveAgainAfterTheReportAndAfterMinimising) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  Application->ShowMainForm();
  // The picture window's own activation first, which could otherwise come
  // after the controller's.
  ASSERT_TRUE(QTest::qWaitFor([] { return frmMain->isActiveWindow(); }, 3000));
  const auto active = [] { return frmDialog->isActiveWindow(); };
  frmDialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor(active, 3000));
  SetGridText(4, 1, "abc");
  ASSERT_EQ(ErrorBoxes([] { frmDialog->btnDraw->click(); }).size(), 1u);
  EXPECT_TRUE(QTest::qWaitFor(active, 3000));
  QTest::qWait(300);  // the window manager's fallback, had it come late
  EXPECT_TRUE(active());

  frmMain->showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([] { return !frmDialog->isVisible(); }, 3000));
  frmMain->showNormal();
  frmMain->activateWindow();  // as the task bar restores it
  EXPECT_TRUE(QTest::qWaitFor([] { return frmDialog->isVisible(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor(active, 3000));
  QTest::qWait(300);
  EXPECT_TRUE(active());
}
