// The windows as the application's: its dialogs belong to the window that
// opened them, minimising is the whole application's, and every window
// starts on its screen.
#include <QComboBox>
#include <QFileDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <string>

#include "tests/ui/ProgramFixture.h"

namespace {

// Makes the window the active one, as a click on it does.
void Activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000));
}

}  // namespace

TEST_F(ProgramTest, DialogsBelongToTheControllerAndGiveItTheActivationBack) {
  Application->ShowMainForm();
  QTemporaryDir dir;
  struct Case {
    std::string name;
    std::function<void()> prepare;  // the grid's value and the picture
    QString saveAs;                 // empty: Draw, else Save under that name
  };
  const std::vector<Case> cases = {
      {"report of a bad value", [] { SetGridText(4, 1, "abc"); }, ""},
      {"save dialog cancelled", [] {}, "-"},
      {"report of a failed save",
       [] {
         SetGridText(4, 1, "1.1");
         frmDialog->btnDraw->click();
       },
       "/nonexistent/warp.bmp"},
      {"save dialog confirmed", [] {}, dir.filePath("warp.bmp")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    Activate(frmDialog);
    std::vector<QWindow*> owners;
    WithModal(
        [&] {
          if (c.saveAs.isEmpty())
            frmDialog->btnDraw->click();
          else
            frmDialog->btnSave->click();
        },
        [&](QWidget* modal) {
          owners.push_back(modal->windowHandle()->transientParent());
          // As the window manager does when a window goes: the activation
          // falls to another window of the program.
          frmMain->activateWindow();
          if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Ok)->click();
          } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (c.saveAs == "-") {
              dialog->reject();
            } else {
              dialog->selectFile(c.saveAs);
              static_cast<QDialog*>(dialog)->accept();  // as the Save button does
            }
          }
        });
    const std::vector<QWindow*> expected(c.name.starts_with("report of a failed") ? 2 : 1,
                                         frmDialog->windowHandle());
    EXPECT_EQ(owners, expected);
    EXPECT_TRUE(QTest::qWaitFor([] { return frmDialog->isActiveWindow(); }, 2000))
        << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                         : "none");
  }
}

TEST_F(ProgramTest, MinimisingThePictureWindowHidesTheOthersUntilItIsRestored) {
  Application->ShowMainForm();
  // What the user left in the controller stays: its show handler does not run.
  frmDialog->Grid.SetCells(1, 0, "7");
  QTest::keyClicks(frmDialog->Combobox->lineEdit(), "x");
  ASSERT_LT(frmDialog->Combobox->ItemIndex(), 0);
  const QPoint place = frmDialog->pos();
  Activate(frmDialog);

  frmMain->showMinimized();
  EXPECT_FALSE(frmDialog->isVisible());
  frmMain->showNormal();
  EXPECT_TRUE(frmDialog->isVisible());
  EXPECT_EQ(frmDialog->pos(), place);
  EXPECT_EQ(frmDialog->Grid.Cells(1, 0), "7");
  EXPECT_LT(frmDialog->Combobox->ItemIndex(), 0);
  EXPECT_FALSE(frmMatu->isVisible());

  // A window hidden while the application was minimised (the waiting window
  // at the end of a drawing) stays hidden.
  frmMatu->show();
  frmMain->showMinimized();
  EXPECT_FALSE(frmMatu->isVisible());
  frmMatu->hide();
  frmMain->showNormal();
  EXPECT_FALSE(frmMatu->isVisible());
  EXPECT_TRUE(frmDialog->isVisible());
  // Minimised twice in a row, restored once: every window is back.
  frmMain->showMinimized();
  frmMain->setWindowState(Qt::WindowMinimized);
  frmMain->showNormal();
  EXPECT_TRUE(frmDialog->isVisible());
}

TEST(KeptOnScreen, TheDesignedPlaceWhereTheWindowFitsElseMovedInJustEnough) {
  struct Case {
    QPoint designed;
    QSize outer;
    QPoint kept;
  };
  const QRect area(0, 0, 640, 512);  // 1280 x 1024 at a scale factor of 2
  const std::vector<Case> cases = {
      {{234, 169}, {317, 343}, {234, 169}},  // ends on the last row: fits
      {{234, 169}, {317, 344}, {234, 168}},  // one row past the bottom
      {{234, 169}, {317, 451}, {234, 61}},
      {{251, 75}, {389, 425}, {251, 75}},  // ends on the last column: fits
      {{251, 75}, {390, 425}, {250, 75}},  // one column past the right
      {{251, 75}, {642, 425}, {0, 75}},    // wider than the screen: at its left
      {{251, 75}, {700, 600}, {0, 0}},     // larger both ways
      {{-20, -5}, {100, 100}, {0, 0}},     // before the left and top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeptOnScreen(c.designed, c.outer, area), c.kept)
        << c.designed.x() << "," << c.designed.y() << " " << c.outer.width() << "x"
        << c.outer.height();
  }
  // An area that does not start at the origin (a second screen, a panel).
  EXPECT_EQ(KeptOnScreen({251, 75}, {640, 425}, QRect(1280, 30, 800, 570)), QPoint(1280, 75));
  EXPECT_EQ(KeptOnScreen({1900, 500}, {315, 430}, QRect(1280, 30, 800, 570)), QPoint(1765, 170));
}

// The headless screen is 800 pixels wide: the picture window's designed place
// would put it past the right edge.
TEST_F(ProgramTest, EachWindowStartsWhollyOnItsScreen) {
  Application->ShowMainForm();
  const QRect area = frmMain->screen()->availableGeometry();
  ASSERT_EQ(area.topLeft(), QPoint(0, 0));
  ASSERT_EQ(area.width(), 800);
  ASSERT_GE(area.height(), 600);
  EXPECT_EQ(frmMain->frameGeometry().topLeft(), QPoint(800 - frmMain->frameGeometry().width(), 75));
  EXPECT_EQ(frmDialog->pos(), QPoint(234, 169));
  for (const QWidget* window : {static_cast<QWidget*>(frmMain), static_cast<QWidget*>(frmDialog)})
    EXPECT_TRUE(area.contains(window->frameGeometry())) << window->objectName().toStdString();
  // Once placed, the window keeps the place it is given.
  frmMain->hide();
  frmMain->move(500, 75);
  frmMain->show();
  EXPECT_EQ(frmMain->pos(), QPoint(500, 75));
}
