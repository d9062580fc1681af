// The windows under a real X window manager: run by check-displays.sh on Xvfb
// with openbox, skipped on any other platform.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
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

// What a task bar does when its entry is clicked: it asks the window manager
// to activate the window, which brings a minimised one back first.
void RestoreAsATaskBarDoes(const QWidget& window) {
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const char name[] = "_NET_ACTIVE_WINDOW";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = atom->atom;
  message.data.data32[0] = 2;  // the request comes from a pager or task bar
  message.data.data32[1] = XCB_CURRENT_TIME;
  std::free(atom);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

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
  // Iconified by the window manager too, before the task bar asks it back.
  EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain->windowHandle()->isExposed(); }, 3000));
  RestoreAsATaskBarDoes(*frmMain);
  EXPECT_TRUE(QTest::qWaitFor([] { return frmDialog->isVisible(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor(active, 3000));
  QTest::qWait(300);
  EXPECT_TRUE(active());
}
