// The windows under a real X window manager: run by check-displays.sh on Xvfb
// with openbox, skipped on any other platform.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <signal.h>
#include <xcb/xcb.h>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <QLineEdit>
#include <QMouseEvent>

#include "drawing/DWarp.h"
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
// to activate the window, which brings a minimised one back first. A click
// on a window has the window manager activate it the same way.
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

xcb_connection_t* X() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t XAtom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      X(), xcb_intern_atom(X(), 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::vector<std::uint32_t> XCardinals(xcb_window_t window, const char* name) {
  std::vector<std::uint32_t> items;
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
          X(), xcb_get_property(X(), 0, window, XAtom(name), XCB_ATOM_CARDINAL, 0, 64), nullptr)) {
    if (reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  return items;
}

xcb_window_t XRoot() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

// The screen's area for windows as the window manager tells it, in the
// display's pixels.
QRect WorkArea() {
  const std::vector<std::uint32_t> area = XCardinals(XRoot(), "_NET_WORKAREA");
  if (area.size() < 4) return {};
  return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

// The window's whole frame, title bar included, where the X server has it, in
// the display's pixels; none until the window manager has framed it.
std::optional<QRect> XFrame(const QWidget& window) {
  const auto id = static_cast<xcb_window_t>(window.winId());
  const std::vector<std::uint32_t> e = XCardinals(id, "_NET_FRAME_EXTENTS");
  if (e.size() != 4 || e == std::vector<std::uint32_t>(4, 0)) return std::nullopt;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(X(), xcb_get_geometry(X(), id), nullptr);
  xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
      X(), xcb_translate_coordinates(X(), id, XRoot(), 0, 0), nullptr);
  std::optional<QRect> frame;
  if (geometry && place)
    frame = QRect(place->dst_x - int(e[0]), place->dst_y - int(e[2]),
                  geometry->width + int(e[0] + e[1]), geometry->height + int(e[2] + e[3]));
  std::free(geometry);
  std::free(place);
  return frame;
}

// Where a frame goes on one axis of the area: at its wanted place where it
// fits there, else in as far as needed, at the area's start where it is
// larger than the area. Within one window pixel, as the window's pixels and
// the display's do not meet at every scale factor.
void ExpectPlacedOnAxis(const char* axis, int start, int size, int wanted, int areaStart,
                        int areaSize, int slack) {
  SCOPED_TRACE(axis);
  EXPECT_GE(start, areaStart) << "the frame begins off the screen";
  if (size > areaSize) {
    EXPECT_LE(start, areaStart + slack) << "larger than the screen, yet not at its edge";
    return;
  }
  EXPECT_LE(start + size, areaStart + areaSize) << "the frame ends off the screen";
  const int expected = std::min(wanted, areaStart + areaSize - size);
  EXPECT_NEAR(start, std::max(expected, areaStart), slack);
}

}  // namespace

// Run on screens of several sizes and scale factors: each window's first
// frame, title bar first, lies on the screen's area for windows, at the
// designed place where it fits, moved in just enough where it does not.
TEST_F(ProgramTest, EveryWindowFirstShowsItsWholeFrameOrItsTitleBarOnTheScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  const QRect area = WorkArea();
  ASSERT_FALSE(area.isEmpty()) << "the window manager tells no work area";
  Application->ShowMainForm();
  frmMatu->WaitForScreenOnShow(true);
  frmMatu->show();
  const qreal ratio = frmMain->devicePixelRatioF();
  const int slack = int(std::ceil(ratio));
  struct Case {
    TForm* form;
    std::optional<QPoint> designed;  // none: centred on the screen
  };
  for (const Case& c : {Case{frmMain, QPoint(251, 75)}, Case{frmDialog, QPoint(234, 169)},
                        Case{frmMatu, std::nullopt}}) {
    SCOPED_TRACE(c.form->windowTitle().toStdString());
    std::optional<QRect> frame;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = XFrame(*c.form)).has_value(); }, 5000));
    QTest::qWait(200);  // the window manager's own moves, had it any
    frame = XFrame(*c.form);
    ASSERT_TRUE(frame.has_value());
    const QPoint wanted = c.designed ? *c.designed * ratio
                                     : QPoint((area.width() - frame->width()) / 2,
                                              (area.height() - frame->height()) / 2);
    ExpectPlacedOnAxis("x", frame->x(), frame->width(), wanted.x(), area.x(), area.width(), slack);
    ExpectPlacedOnAxis("y", frame->y(), frame->height(), wanted.y(), area.y(), area.height(),
                       slack);
  }
}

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

namespace {

// Stops the window manager's process (WM_PID, set by the test's runner) for
// the scope's life.
class TStoppedWindowManager {
 public:
  TStoppedWindowManager() : pid_(std::atoi(qgetenv("WM_PID").constData())) {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~TStoppedWindowManager() { Continue(); }
  TStoppedWindowManager(const TStoppedWindowManager&) = delete;
  TStoppedWindowManager& operator=(const TStoppedWindowManager&) = delete;
  bool Stopped() const { return pid_ > 0; }
  void Continue() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

}  // namespace

// The window manager stopped for 0.6 s while the first drawing shows the
// waiting window (as under heavy load): the frame comes late, and the window
// is centred by it all the same, whether it is still shown when the frame
// comes or was hidden before by a short drawing.
TEST_F(ProgramTest, WaitingWindowIsCentredByItsFrameThoughTheWindowManagerTellsItLate) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  if (qEnvironmentVariableIsEmpty("WM_PID"))
    GTEST_SKIP() << "the window manager's process is not known";
  Application->ShowMainForm();
  ASSERT_TRUE(QTest::qWaitFor([] { return frmMain->isActiveWindow(); }, 5000));
  for (const bool shortDrawing : {false, true}) {
    SCOPED_TRACE(shortDrawing ? "hidden before the frame came" : "shown when the frame came");
    TStoppedWindowManager stopped;
    ASSERT_TRUE(stopped.Stopped());
    frmMatu->WaitForScreenOnShow(!shortDrawing);
    frmMatu->show();
    if (shortDrawing) frmMatu->hide();
    QThread::msleep(600);  // the drawing, which keeps the loop busy
    stopped.Continue();
    if (shortDrawing) {
      QTest::qWait(300);
      frmMatu->WaitForScreenOnShow(true);
      frmMatu->show();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([] { return frmMatu->frameGeometry().size() != frmMatu->size(); }, 5000));
    QTest::qWait(300);
    ExpectCentredByItsFrame(*frmMatu);
    frmMatu->hide();
    // A new start for the second case: the window as created.
    Application->DestroyForms();
    Application->CreateForm(frmMain);
    Application->CreateForm(frmMatu);
    Application->CreateForm(frmDialog);
    Application->ShowMainForm();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmMain->isActiveWindow(); }, 5000));
  }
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

namespace {

// The editor open in the grid, or none.
QLineEdit* OpenGridEditor() {
  for (auto* editor : frmDialog->GridView->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;
  return nullptr;
}

// What the user does to the grid in one case of the table below.
// The first four are keys, pressed in the widget that has the focus.
enum class Act { kBackspace, kTab, kDown, kEnter, kDoubleClickBelow, kWindowSwitch, kMinimise };
constexpr Qt::Key kActKeys[] = {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return};
constexpr const char* kActNames[] = {
    "Backspace",           "Tab", "Down", "Enter", "double-click below", "window switch",
    "minimise and restore"};

void Do(Act act) {
  TStringGridView& g = *frmDialog->GridView;
  const auto active = [](QWidget* w) {
    return QTest::qWaitFor([w] { return w->isActiveWindow(); }, 5000);
  };
  switch (act) {
    case Act::kBackspace:
    case Act::kTab:
    case Act::kDown:
    case Act::kEnter:
      QTest::keyClick(QApplication::focusWidget(), kActKeys[static_cast<int>(act)]);
      break;
    case Act::kDoubleClickBelow: {
      // As the window system hands a double-click over: press, release, then
      // the second press both as a press and as a double-click.
      const QPointF below = g.visualRect(g.currentIndex().siblingAtRow(3)).center();
      static quint64 time = 1'000'000;
      const std::pair<QEvent::Type, int> events[] = {{QEvent::MouseButtonPress, 0},
                                                     {QEvent::MouseButtonRelease, 60},
                                                     {QEvent::MouseButtonPress, 150},
                                                     {QEvent::MouseButtonDblClick, 150},
                                                     {QEvent::MouseButtonRelease, 210}};
      for (const auto& [type, after] : events) {
        const bool press = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, below, g.viewport()->mapToGlobal(below), Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time + after);
        QApplication::sendEvent(g.viewport(), &event);
      }
      time += 10'000;
      break;
    }
    case Act::kWindowSwitch:
      // The picture window clicked, then the controller's title: the window
      // manager activates each.
      RestoreAsATaskBarDoes(*frmMain);
      ASSERT_TRUE(active(frmMain));
      RestoreAsATaskBarDoes(*frmDialog);
      ASSERT_TRUE(active(frmDialog));
      break;
    case Act::kMinimise:
      frmMain->showMinimized();
      ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain->windowHandle()->isExposed(); }, 5000));
      RestoreAsATaskBarDoes(*frmMain);
      ASSERT_TRUE(active(frmDialog));
      break;
  }
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// The grid's keys and clicks, with and without an open editor, as the
// user's hands expect them: whether an editor is open afterwards, where the
// current cell is, what the cell edited holds, and what the current cell
// holds once "7" is typed next.
TEST_F(ProgramTest, GridKeysAndWindowSwitchesLeaveTheEditorAsTheUserExpects) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X window manager";
  TStringGridView& g = *frmDialog->GridView;
  TStringGrid& table = frmDialog->Grid;
  Application->ShowMainForm();
  ASSERT_TRUE(QTest::qWaitFor([] { return frmMain->isActiveWindow(); }, 5000));
  frmDialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([] { return frmDialog->isActiveWindow(); }, 5000));
  struct Case {
    bool editing;  // before: the editor of row 2 open, "56" typed into it
    Act act;
    bool editorAfter;
    int currentAfter;
    std::string rowTwo;  // what row 2 holds afterwards
    std::string typed;   // what the current cell holds after typing "7"
  };
  const std::vector<Case> cases = {
      {false, Act::kBackspace, true, 2, "", "7"},
      {true, Act::kBackspace, true, 2, "5", "57"},
      {false, Act::kTab, false, 3, "3", "7"},
      {true, Act::kTab, false, 3, "56", "7"},
      {false, Act::kDoubleClickBelow, false, 3, "3", "7"},
      {true, Act::kDoubleClickBelow, false, 3, "56", "7"},
      {false, Act::kDown, false, 3, "3", "7"},
      {true, Act::kDown, false, 3, "56", "7"},
      {false, Act::kEnter, true, 2, "3", "7"},
      {true, Act::kEnter, false, 2, "56", "7"},
      {false, Act::kWindowSwitch, false, 2, "3", "7"},
      {true, Act::kWindowSwitch, true, 2, "56", "567"},
      {false, Act::kMinimise, false, 2, "3", "7"},
      {true, Act::kMinimise, true, 2, "56", "567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.editing ? "editing, " : "no editor, ") +
                 kActNames[static_cast<int>(c.act)]);
    for (int row = 0; row < 5; ++row) table.SetCells(1, row, WarpDefaults[row]);
    g.setCurrentIndex(GridCell(2, 1));
    g.setFocus();
    if (c.editing) {
      QTest::keyClick(&g, Qt::Key_Return);
      ASSERT_NE(OpenGridEditor(), nullptr);
      QTest::keyClicks(OpenGridEditor(), "56");
    }
    ASSERT_EQ(table.Cells(1, 2), c.editing ? "56" : "3");
    Do(c.act);
    EXPECT_EQ(OpenGridEditor() != nullptr, c.editorAfter);
    EXPECT_EQ(g.currentIndex(), GridCell(c.currentAfter, 1));
    EXPECT_EQ(table.Cells(1, 2), c.rowTwo);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(table.Cells(1, c.currentAfter), c.typed);
    // Closed with its text kept, for the next case.
    if (QLineEdit* editor = OpenGridEditor()) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
