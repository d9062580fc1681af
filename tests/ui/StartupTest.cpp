/*
 * Tests the program's start-up and its windows. Most tests use ProgramTest, which creates the
 * three forms and logs their shows, hides and destructions. They check the order of creation and
 * showing, that closing the picture window ends Run and destroys every form, and that the
 * controller refuses Escape and close. They also check captions, sizes, flags and fonts, transient
 * parents, the placing of the waiting window and what the picture window paints. Free tests cover
 * ApplicationTitle, the fallback glyphs of FormFont, and DecimalSeparator being read again from
 * the locale environment variables.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

#include "platform/Conversions.h"
#include "tests/ui/ProgramFixture.h"

using Strings = std::vector<std::string>;

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotWithTheRestInLowerCase) {
  // Folders are ignored and the name is cut at its first dot; the first character is kept and the
  // rest is lowercased. For example "SORAMIKA-03.EXE" gives "SORAMIKA-03" and then "Soramika-03",
  // and ".hidden" is cut at index 0, giving an empty title.
  const std::vector<std::pair<QString, QString>> cases = {
      {"/usr/bin/soramika-03", "soramika-03"},
      {"/opt/x.y/SORAMIKA-03.EXE", "Soramika-03"},
      {"Draw.Warp.exe", "Draw"},
      {"/tmp/ÄÖÜ", "Äöü"},
      {"/tmp/.hidden", ""},
  };
  for (const auto& [path, title] : cases)
    EXPECT_EQ(ApplicationTitle(path), title) << path.toStdString();
  EXPECT_EQ(Application->Title(), "ui_tests");
}

TEST_F(ProgramTest, StartUpCreatesInOrderAndShowsTheControllerFirst) {
  // "show dialog" comes before "created dialog": the controller is shown inside its own creation,
  // while the filter installed by SetUp is already watching.
  EXPECT_EQ(log_, (Strings{"created main", "created matu", "show dialog", "created dialog"}));
  EXPECT_EQ(Application->MainForm(), frmMain);
  EXPECT_FALSE(frmMain->isVisible());
  EXPECT_FALSE(frmMatu->isVisible());
  EXPECT_TRUE(frmDialog->isVisible());
  // FormShow ran within the creation: the drawing type is selected.
  EXPECT_EQ(frmDialog->Combobox->ItemIndex(), 0);

  Application->ShowMainForm();
  EXPECT_TRUE(frmMain->isVisible());
  EXPECT_TRUE(frmDialog->isVisible());
}

TEST_F(ProgramTest, ClosingThePictureWindowEndsTheProgramWithTheControllerOpen) {
  // With frmMain as the context, the lambda runs only once Run has started the loop; a failing
  // ASSERT in it returns only from the lambda.
  QTimer::singleShot(0, frmMain, [] {
    ASSERT_TRUE(frmMain->isVisible());
    ASSERT_TRUE(frmDialog->isVisible());
    frmMain->close();
  });
  log_.clear();
  // Run returns when the loop ends, after all three forms are destroyed and their pointers set to
  // null.
  Application->Run();
  // Shown at the loop's start; hidden at once (the picture window by its
  // closing), then destroyed from the last created to the first.
  EXPECT_EQ(log_, (Strings{"show main", "hide main", "hide dialog", "destroyed dialog",
                           "destroyed matu", "destroyed main"}));
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(frmMatu, nullptr);
  EXPECT_EQ(frmDialog, nullptr);
}

TEST_F(ProgramTest, TheControllerClosesNeitherByEscapeNorByTheWindowManager) {
  QApplication::setActiveWindow(frmDialog);
  // Escape is sent both to the window and to an edit field inside it; neither may close the
  // controller.
  QTest::keyClick(frmDialog, Qt::Key_Escape);
  QTest::keyClick(frmDialog->edScreenWidth, Qt::Key_Escape);
  EXPECT_TRUE(frmDialog->isVisible());
  // close() returning false means the close request was refused.
  EXPECT_FALSE(frmDialog->close());
  EXPECT_TRUE(frmDialog->isVisible());
}

TEST_F(ProgramTest, WindowsHaveTheirCaptionsSizesPlacesAndBorders) {
  struct Case {
    TForm* form;
    QString caption;
    QSize client;
    QPoint place;  // (-1, -1): not designed
    bool fixedSize;
    bool onTop;
    bool minMax;
    bool closeButton;
  };
  const std::vector<Case> cases = {
      {frmMain, "SORAMIKA-03", {640, 400}, {251, 75}, false, false, true, true},
      {frmMatu, "待ってね", {323, 34}, {-1, -1}, true, true, false, true},
      {frmDialog, "こんとろーら", {315, 430}, {234, 169}, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    const Qt::WindowFlags flags = c.form->windowFlags();
    EXPECT_EQ(c.form->windowTitle(), c.caption);
    EXPECT_EQ(c.form->size(), c.client);
    if (c.place.x() >= 0) {
      EXPECT_EQ(c.form->pos(), c.place);
    }
    // A fixed size is taken to be a minimum size equal to the maximum size.
    EXPECT_EQ(c.form->minimumSize() == c.form->maximumSize(), c.fixedSize);
    EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), c.onTop);
    EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minMax);
    EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.minMax);
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.closeButton);
    // A close button comes with the system menu.
    EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), c.closeButton);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));

    EXPECT_EQ(c.form->font().family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(c.form->font().pixelSize(), 12);
    // The requested family and the one actually resolved are checked separately.
    EXPECT_EQ(QFontInfo(c.form->font()).family(), "IPAPGothic");
    EXPECT_EQ(c.form->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
  }
  EXPECT_EQ(frmMatu->barView->geometry(), QRect(8, 8, 305, 16));
  EXPECT_EQ(frmMain->Image->geometry(), QRect(0, 0, 640, 400));
}

// Text typed into the table may hold characters the face lacks: they are
// drawn from another installed font, the rest from the face itself.
TEST(FormFont, TakesMissingGlyphsFromOtherFonts) {
  if (QFontDatabase::families(QFontDatabase::Arabic).isEmpty())
    GTEST_SKIP() << "no installed font has Arabic letters";
  // Latin "a", a hiragana character and Arabic alef: the face supplies the first two, another
  // installed font the third, which gives two glyph runs.
  QTextLayout layout(QString::fromUtf8("aあ\u0627"), FormFont());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  ASSERT_EQ(runs.size(), 2);
  int glyphs = 0;
  for (const QGlyphRun& run : runs) {
    // Glyph index 0 is the missing-glyph box, so a nonzero index means a real glyph was drawn.
    for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u);
    glyphs += int(run.glyphIndexes().size());
  }
  EXPECT_EQ(glyphs, 3);
  EXPECT_NE(runs[0].rawFont().familyName(), runs[1].rawFont().familyName());
}

TEST_F(ProgramTest, TheControllerAndTheWaitingWindowAreDialogsOfThePictureWindow) {
  // The waiting window is shown first so that it has a window handle to test.
  frmMatu->show();
  for (TForm* form : std::initializer_list<TForm*>{frmDialog, frmMatu}) {
    SCOPED_TRACE(form->windowTitle().toStdString());
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->transientParent(), frmMain->windowHandle());
    EXPECT_EQ(form->windowType(), Qt::Dialog);
  }
  EXPECT_EQ(frmMain->windowHandle()->transientParent(), nullptr);
  EXPECT_EQ(frmMain->windowType(), Qt::Window);
  // Mapping again for the owner keeps the table as the user left it.
  frmDialog->Grid.SetCells(1, 0, "7");
  // Mapping the controller again shows it a second time without resetting the cell edited just
  // before.
  frmDialog->Remap();
  EXPECT_TRUE(frmDialog->isVisible());
  EXPECT_EQ(frmDialog->Grid.Cells(1, 0), "7");
  EXPECT_EQ(Count("show dialog"), 2);
}

TEST_F(ProgramTest, WaitingWindowIsCentredOnItsFirstShowingAndKeepsItsPlace) {
  const QRect screen = frmMatu->screen()->geometry();
  frmMatu->show();
  const QPoint first = frmMatu->pos();
  // The window is centred on its screen, allowing 1 pixel for the integer halving.
  EXPECT_NEAR(first.x(), screen.x() + (screen.width() - frmMatu->frameGeometry().width()) / 2, 1);
  EXPECT_NEAR(first.y(), screen.y() + (screen.height() - frmMatu->frameGeometry().height()) / 2, 1);
  frmMatu->hide();
  // After a move while hidden, the next showing keeps the new place; centring happens only on the
  // first showing.
  frmMatu->move(first + QPoint(10, 20));
  frmMatu->show();
  EXPECT_EQ(frmMatu->pos(), first + QPoint(10, 20));
}

TEST_F(ProgramTest, PictureWindowShowsTheBackgroundUntilTheFirstDrawingThenThePictureAtItsTopLeft) {
  Application->ShowMainForm();
  const QColor background = frmMain->palette().color(QPalette::Window);
  frmMain->resize(700, 450);
  QImage shown = frmMain->grab().toImage();
  // Points both inside and outside the later 640 x 400 picture area: before any drawing,
  // everything shows the background.
  for (const QPoint p : {QPoint(0, 0), QPoint(320, 200), QPoint(639, 399), QPoint(690, 440)})
    EXPECT_EQ(shown.pixelColor(p), background) << p.x() << "," << p.y();

  frmDialog->btnDraw->click();
  QApplication::processEvents();
  const QImage picture = PictureImage();
  ASSERT_FALSE(picture.isNull());
  shown = frmMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(0, 0, 640, 400), picture);
  EXPECT_EQ(shown.pixelColor(660, 100), background);
  EXPECT_EQ(shown.pixelColor(100, 420), background);

  // A smaller window crops the picture.
  frmMain->resize(300, 200);
  shown = frmMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Shrinking the window shows only the picture's top-left 300 x 200 corner.
  EXPECT_EQ(shown, picture.copy(0, 0, 300, 200));
}

TEST(RegionalSettings, DecimalSeparatorIsReadAgainOnALocaleChange) {
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    std::string separator;
  };
  // LC_ALL takes precedence over LC_NUMERIC, which takes precedence over LANG: "C" in LC_ALL
  // overrides de_DE and gives ".", and with all three unset the result is also ".".
  const std::vector<Case> cases = {
      {"de_DE.UTF-8", "", "", ","},
      {"", "fr_FR.UTF-8", "en_US.UTF-8", ","},
      {"", "", "ja_JP.UTF-8", "."},
      {"C", "de_DE", "", "."},
      {"", "ps_AF.UTF-8", "de_DE", "٫"},  // U+066B: two bytes
      {"", "", "", "."},
  };
  const auto set = [](const char* name, const char* value) {
    // An empty value unsets the variable instead of setting it to an empty string.
    if (*value)
      qputenv(name, value);
    else
      qunsetenv(name);
  };
  // The original values are saved and restored afterwards, and a final LocaleChange makes later
  // tests see the original separator again.
  const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
  for (const Case& c : cases) {
    set("LC_ALL", c.lcAll);
    set("LC_NUMERIC", c.lcNumeric);
    set("LANG", c.lang);
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers the event synchronously, so the separator has already been read again
    // when it is checked.
    QApplication::sendEvent(Application, &change);
    EXPECT_EQ(DecimalSeparator(), c.separator) << c.lcAll << "|" << c.lcNumeric << "|" << c.lang;
  }
  set("LC_ALL", saved[0].constData());
  set("LC_NUMERIC", saved[1].constData());
  set("LANG", saved[2].constData());
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(Application, &change);
}
