#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "drawing/DWarp.h"
#include "tests/ui/ProgramFixture.h"

TEST_F(ProgramTest, ControllerHoldsEveryControlAtItsPlace) {
  struct Case {
    QWidget* control;
    QWidget* parent;
    QRect bounds;
    QString text;  // of a label, an edit or a button
  };
  TfrmDialog& d = *frmDialog;
  const std::vector<Case> cases = {
      {d.Panel1, &d, {0, 0, 315, 89}, ""},
      {d.edScreenWidth, d.Panel1, {104, 4, 113, 20}, "640"},
      {d.btnDraw, d.Panel1, {224, 8, 75, 25}, "描画(&D)"},
      {d.edScreenHeight, d.Panel1, {104, 28, 113, 20}, "400"},
      {d.btnSave, d.Panel1, {224, 40, 75, 25}, "保存(&S)"},
      {d.Combobox, d.Panel1, {104, 52, 113, 20}, ""},
      {d.Panel2, &d, {0, 89, 315, 24}, ""},
      {d.GridView, &d, {0, 113, 315, 317}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(c.control->parentWidget(), c.parent);
    EXPECT_EQ(c.control->geometry(), c.bounds);
    if (auto* edit = qobject_cast<QLineEdit*>(c.control)) {
      EXPECT_EQ(edit->text(), c.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(c.control)) {
      EXPECT_EQ(button->text(), c.text);
    }
  }
  EXPECT_EQ(d.Panel1->frameShadow(), QFrame::Raised);
  EXPECT_EQ(d.Panel2->frameShape(), QFrame::NoFrame);

  // Labels: right-aligned on their designed right edge, each focusing its control.
  struct LabelCase {
    QLabel* label;
    QWidget* parent;
    QString text;
    int right;
    int top;
    QWidget* buddy;
  };
  const std::vector<LabelCase> labels = {
      {d.Label1, d.Panel1, "画面の横幅(&W)", 20 + 77, 8, d.edScreenWidth},
      {d.Label2, d.Panel1, "画面の縦高さ(&H)", 12 + 85, 32, d.edScreenHeight},
      {d.Label4, d.Panel1, "描画の種類(&V)", 21 + 76, 56, d.Combobox},
      {d.Label3, d.Panel2, "描画の設定(&P)", 24 + 75, 5, d.GridView},
  };
  for (const LabelCase& l : labels) {
    SCOPED_TRACE(l.text.toStdString());
    EXPECT_EQ(l.label->parentWidget(), l.parent);
    EXPECT_EQ(l.label->text(), l.text);
    EXPECT_EQ(l.label->geometry().right() + 1, l.right);
    EXPECT_EQ(l.label->geometry().top(), l.top);
    EXPECT_TRUE(l.label->alignment().testFlag(Qt::AlignRight));
    EXPECT_EQ(l.label->buddy(), l.buddy);
  }

  EXPECT_TRUE(d.Combobox->isEditable());
  EXPECT_EQ(d.Combobox->Count(), 1);
  EXPECT_EQ(d.Combobox->currentText(), "わ～ぷ");
  EXPECT_NE(dynamic_cast<Draw_Warp_Object*>(static_cast<Draw_Object*>(d.Combobox->Objects(0))),
            nullptr);
}

TEST_F(ProgramTest, TabOrderRunsFromTheGridThroughTheFirstPanel) {
  TfrmDialog& d = *frmDialog;
  const std::vector<QWidget*> expected = {d.GridView,       d.edScreenWidth, d.btnDraw,
                                          d.edScreenHeight, d.btnSave,       d.Combobox};
  std::vector<QWidget*> order;
  QWidget* w = d.GridView;
  do {
    if (std::find(expected.begin(), expected.end(), w) != expected.end()) order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != d.GridView);
  EXPECT_EQ(order, expected);
}

TEST_F(ProgramTest, LabelAcceleratorsFocusTheirControls) {
  TfrmDialog& d = *frmDialog;
  QApplication::setActiveWindow(&d);
  const std::vector<std::pair<Qt::Key, QWidget*>> cases = {{Qt::Key_W, d.edScreenWidth},
                                                           {Qt::Key_H, d.edScreenHeight},
                                                           {Qt::Key_V, d.Combobox},
                                                           {Qt::Key_P, d.GridView},
                                                           {Qt::Key_W, d.edScreenWidth}};
  for (const auto& [key, control] : cases) {
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    EXPECT_TRUE(control->hasFocus()) << control->objectName().toStdString();
  }
}

TEST(ComboBox, AddingAnItemKeepsTheTextAndSelectsNothingTypingDeselects) {
  TComboBox combo(nullptr);
  combo.setEditText("Combobox");
  TObject object;
  combo.AddItem("わ～ぷ", &object);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.currentText(), "Combobox");
  EXPECT_EQ(combo.Objects(0), &object);

  combo.SetItemIndex(0);
  EXPECT_EQ(combo.currentText(), "わ～ぷ");
  QTest::keyClicks(combo.lineEdit(), "x");
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.currentText(), "わ～ぷx");
  EXPECT_EQ(combo.Count(), 1);
}

TEST_F(ProgramTest, GridHoldsTheWarpParametersAfterFormShow) {
  const TStringGrid& g = frmDialog->Grid;
  ASSERT_EQ(g.RowCount(), 8);
  ASSERT_EQ(frmDialog->GridView->model()->rowCount(), 8);
  ASSERT_EQ(frmDialog->GridView->model()->columnCount(), 2);
  for (int row = 0; row < 8; ++row) {
    const std::string label = row < 5 ? WarpLabels[row] : "";
    const std::string value = row < 5 ? WarpDefaults[row] : "";
    EXPECT_EQ(g.Cells(0, row), label);
    EXPECT_EQ(g.Cells(1, row), value);
    EXPECT_EQ(GridCell(row, 0).data().toString().toStdString(), label);
    EXPECT_EQ(GridCell(row, 1).data().toString().toStdString(), value);
  }
}

TEST_F(ProgramTest, GridHasAFixedLabelColumnAndEditableValues) {
  TStringGridView& g = *frmDialog->GridView;
  EXPECT_TRUE(g.horizontalHeader()->isHidden());
  EXPECT_TRUE(g.verticalHeader()->isHidden());
  EXPECT_TRUE(g.showGrid());
  EXPECT_EQ(g.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(g.selectionBehavior(), QAbstractItemView::SelectItems);
  EXPECT_EQ(g.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  // Columns 140 wide and rows 24 high, each with its grid line of 1 pixel:
  // they repeat every 141 and every 25 pixels.
  for (int col = 0; col < 2; ++col) {
    EXPECT_EQ(g.columnWidth(col), 141);
    EXPECT_EQ(g.columnViewportPosition(col), 141 * col);
  }
  for (int row = 0; row < g.model()->rowCount(); ++row) {
    EXPECT_EQ(g.rowHeight(row), 25);
    EXPECT_EQ(g.rowViewportPosition(row), 25 * row);
    EXPECT_FALSE(g.model()->flags(GridCell(row, 0)) & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
    EXPECT_TRUE(g.model()->flags(GridCell(row, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(GridCell(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              g.palette().color(QPalette::Button));
  }
  // A fresh grid has 5 rows.
  TStringGrid table(2, 5);
  TStringGridView fresh(nullptr, table);
  EXPECT_EQ(fresh.model()->rowCount(), 5);
}

TEST_F(ProgramTest, GridTabAndArrowsMoveAmongValueCellsOnly) {
  TStringGridView& g = *frmDialog->GridView;
  QApplication::setActiveWindow(frmDialog);
  g.setFocus();
  g.setCurrentIndex(GridCell(0, 1));
  const std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, int>> steps = {
      {Qt::Key_Tab, Qt::NoModifier, 1},        {Qt::Key_Tab, Qt::NoModifier, 2},
      {Qt::Key_Left, Qt::NoModifier, 2},       {Qt::Key_Home, Qt::NoModifier, 2},
      {Qt::Key_Backtab, Qt::ShiftModifier, 1}, {Qt::Key_Backtab, Qt::ShiftModifier, 0},
      {Qt::Key_Backtab, Qt::ShiftModifier, 7}, {Qt::Key_Tab, Qt::NoModifier, 0},
      {Qt::Key_Down, Qt::NoModifier, 1},
  };
  for (const auto& [key, modifiers, row] : steps) {
    QTest::keyClick(&g, key, modifiers);
    EXPECT_EQ(g.currentIndex().row(), row);
    EXPECT_EQ(g.currentIndex().column(), 1);
    EXPECT_TRUE(g.hasFocus());
  }
  // A click into the label column selects nothing there.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(GridCell(3, 0)).center());
  EXPECT_EQ(g.currentIndex().column(), 1);
}

TEST_F(ProgramTest, GridRowsResizeByTheirBorderInTheLabelColumnOnly) {
  TStringGridView& g = *frmDialog->GridView;
  const auto drag = [&](int x, int fromY, int toY) {
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, QPoint(x, fromY));
    QMouseEvent move(QEvent::MouseMove, QPointF(x, toY), g.viewport()->mapToGlobal(QPointF(x, toY)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, QPoint(x, toY));
  };
  drag(70, 25, 40);  // the border under row 0, in the label column
  EXPECT_EQ(g.rowHeight(0), 40);
  drag(210, 65, 80);  // the border under row 1, in the value column
  EXPECT_EQ(g.rowHeight(1), 25);
  EXPECT_EQ(g.columnWidth(0), 141);
}

TEST_F(ProgramTest, GridEditsReachTheTableWithEveryKeystrokeAndEscapeUndoesThem) {
  TStringGridView& g = *frmDialog->GridView;
  TStringGrid& table = frmDialog->Grid;
  QApplication::setActiveWindow(frmDialog);
  g.setFocus();
  g.setCurrentIndex(GridCell(4, 1));
  QTest::keyClick(&g, Qt::Key_A);  // typing starts the editor with that key
  auto* editor = g.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(table.Cells(1, 4), "a");
  QTest::keyClicks(editor, "bc");
  EXPECT_EQ(table.Cells(1, 4), "abc");
  EXPECT_EQ(table.Cells(0, 4), WarpLabels[4]);

  // Escape gives the cell back its text from before the edit, though every
  // keystroke had reached the table.
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(table.Cells(1, 4), WarpDefaults[4]);
  EXPECT_EQ(GridCell(4, 1).data().toString().toStdString(), WarpDefaults[4]);
  // A second edit of the cell starts again from that text.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::keyClick(&g, Qt::Key_9);
  editor = g.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(table.Cells(1, 4), "9");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(table.Cells(1, 4), WarpDefaults[4]);

  // And the table's changes show in the grid.
  table.SetCells(1, 0, "7");
  table.SetRowCount(9);
  EXPECT_EQ(GridCell(0, 1).data().toString(), "7");
  EXPECT_EQ(g.model()->rowCount(), 9);
  // Rows cut off leave the view; rows added come back empty, at the height
  // of a new row.
  g.setRowHeight(1, 40);
  table.SetRowCount(1);
  EXPECT_EQ(g.model()->rowCount(), 1);
  EXPECT_FALSE(GridCell(1, 1).isValid());
  table.SetRowCount(3);
  EXPECT_EQ(g.model()->rowCount(), 3);
  EXPECT_EQ(GridCell(2, 0).data().toString(), "");
  EXPECT_EQ(GridCell(1, 1).data().toString(), "");
  EXPECT_EQ(GridCell(0, 1).data().toString(), "7");
  EXPECT_EQ(g.rowHeight(1), 25);
}

namespace {

// The editor open in the grid, which has the focus, or none.
QLineEdit* GridEditor() {
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return editor && frmDialog->GridView->isAncestorOf(editor) ? editor : nullptr;
}

}  // namespace

// What the user typed right after a click lands in the cell clicked: a click
// on the current value cell opens its editor at once, with its text selected.
TEST_F(ProgramTest, GridClickOnTheCurrentValueCellEditsAtOnce) {
  TfrmDialog& d = *frmDialog;
  TStringGridView& g = *d.GridView;
  struct Case {
    const char* what;
    QWidget* focus;  // before the click
    int current;
    int clicked;
    QString typed;
    bool editorAtOnce;
  };
  const std::vector<Case> cases = {
      {"after a Draw", d.btnDraw, 4, 4, "0.0015526443598962536", true},
      {"grid focused", &g, 0, 0, "35", true},
      {"another row", &g, 0, 3, "7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QApplication::setActiveWindow(&d);
    g.setCurrentIndex(GridCell(c.current, 1));
    c.focus->setFocus();
    const std::string before = d.Grid.Cells(1, c.clicked);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {},
                      g.visualRect(GridCell(c.clicked, 1)).center());
    EXPECT_EQ(g.currentIndex(), GridCell(c.clicked, 1));
    EXPECT_EQ(GridEditor() != nullptr, c.editorAtOnce);
    EXPECT_EQ(d.Grid.Cells(1, c.clicked), before);
    QTest::keyClicks(QApplication::focusWidget(), c.typed);
    EXPECT_EQ(d.Grid.Cells(1, c.clicked), c.typed.toStdString());
    EXPECT_EQ(g.currentIndex(), GridCell(c.clicked, 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(GridEditor(), nullptr);
    EXPECT_EQ(d.Grid.Cells(1, c.clicked), c.typed.toStdString());
  }
}

// Enter opens the current value cell's editor and closes it again, keeping
// the text.
TEST_F(ProgramTest, GridEnterOpensAndClosesTheEditor) {
  TStringGridView& g = *frmDialog->GridView;
  TStringGrid& table = frmDialog->Grid;
  QApplication::setActiveWindow(frmDialog);
  g.setFocus();
  g.setCurrentIndex(GridCell(2, 1));
  for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(enter);
    QTest::keyClick(&g, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QLineEdit* editor = GridEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText().toStdString(), table.Cells(1, 2));
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, enter);
    QCoreApplication::processEvents();  // the editor closes after its key
    EXPECT_EQ(GridEditor(), nullptr);
    EXPECT_TRUE(g.hasFocus());
    EXPECT_EQ(table.Cells(1, 2), "12");
    EXPECT_EQ(g.currentIndex(), GridCell(2, 1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(Button, EnterAndSpaceClickItWhileFocusedEnterWithAModifierDoesNot) {
  const std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, int>> cases = {
      {Qt::Key_Return, Qt::NoModifier, 1}, {Qt::Key_Enter, Qt::KeypadModifier, 1},
      {Qt::Key_Space, Qt::NoModifier, 1},  {Qt::Key_Return, Qt::ControlModifier, 0},
      {Qt::Key_A, Qt::NoModifier, 0},
  };
  for (const auto& [key, modifiers, clicks] : cases) {
    SCOPED_TRACE(key);
    QWidget window;
    TButton button(&window, "描画(&D)");
    auto* edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    button.setFocus();
    int clicked = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
    QTest::keyClick(&button, key, modifiers);
    EXPECT_EQ(clicked, clicks);
    // Enter in another control clicks no button.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicked, clicks);
  }
}

namespace {

// The view of a grid of 8 rows, its current cell in row start.
struct WheelGrid {
  explicit WheelGrid(int start) {
    view.resize(300, 300);
    view.setCurrentIndex(view.model()->index(start, 1));
  }
  void Turn(int delta) {
    const QPointF at(200, 10);
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
  }
  TStringGrid table{2, 8};
  TStringGridView view{nullptr, table};
};

}  // namespace

TEST(StringGridView, EachWheelNotchMovesTheCurrentCellOneRow) {
  struct Case {
    int start;
    std::vector<int> deltas;  // eighths of a degree, away from the user positive
    int row;
  };
  const std::vector<Case> cases = {
      {0, {-120}, 1},      {1, {120}, 0},      {0, {120}, 0},       {7, {-120}, 7},
      {6, {-120}, 7},      {2, {-360}, 5},     {2, {-60}, 2},       {2, {-60, -60}, 3},
      {2, {-60, 60}, 2},   {2, {-90, -90}, 3}, {2, {-180, -60}, 4}, {1, {-120, -120}, 3},
      {5, {240, -120}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << ", " << c.deltas.size() << " turns");
    WheelGrid grid(c.start);
    for (const int delta : c.deltas) grid.Turn(delta);
    EXPECT_EQ(grid.view.currentIndex(), grid.view.model()->index(c.row, 1));
  }
}

namespace {

bool Inked(QRgb pixel) { return qGray(pixel) < 128; }

}  // namespace

// The current cell: unfilled with a dotted frame while the grid is the
// controller's focused control, whatever window is active (at start-up, with
// the picture window active, while the error box is open); filled in the
// selection colour while another control of the controller has the focus.
TEST_F(ProgramTest, GridCurrentCellIsFilledOnlyWhileTheFocusIsElsewhere) {
  TfrmDialog& d = *frmDialog;
  TStringGridView& g = *d.GridView;
  g.setCurrentIndex(GridCell(1, 1));
  const QRect cell = g.visualRect(GridCell(1, 1));
  ASSERT_EQ(cell.size(), QSize(140, 24));
  const QPalette& palette = g.palette();
  const auto expectDrawn = [&](const QImage& image, const QColor& fill, bool dotted) {
    // Clear of the text, which stands at the left.
    EXPECT_EQ(image.pixelColor(cell.right() - 4, cell.center().y()), fill);
    EXPECT_EQ(image.pixelColor(cell.center().x(), cell.top() + 2), fill);
    // Every edge of the cell: alternate dots, or the fill alone.
    const std::vector<QPoint> edges = {cell.topLeft(), cell.bottomLeft(), cell.topRight(),
                                       cell.topLeft()};
    for (int e = 0; e < 4; ++e) {
      const QPoint step = e < 2 ? QPoint(1, 0) : QPoint(0, 1);
      int dots = 0;
      int fills = 0;
      for (int i = 4; i < 20; ++i) {
        const QColor pixel = image.pixelColor(edges[e] + step * i);
        dots += pixel == palette.color(QPalette::Text);
        fills += pixel == fill;
      }
      EXPECT_EQ(dots, dotted ? 8 : 0) << "edge " << e;
      EXPECT_EQ(fills, dotted ? 8 : 16) << "edge " << e;
    }
  };
  {
    SCOPED_TRACE("at start-up, the controller not yet active");
    ASSERT_FALSE(d.isActiveWindow());
    expectDrawn(g.viewport()->grab().toImage(), palette.color(QPalette::Base), true);
  }
  struct Case {
    QWidget* focus;
    QWidget* active;
    QColor fill;
    bool dotted;
  };
  const std::vector<Case> cases = {
      {&g, &d, palette.color(QPalette::Base), true},
      {d.btnDraw, &d, palette.color(QPalette::Highlight), false},
      {d.edScreenWidth, &d, palette.color(QPalette::Highlight), false},
      {d.edScreenWidth, frmMain, palette.color(QPalette::Highlight), false},
      {&g, frmMain, palette.color(QPalette::Base), true},
      {&g, &d, palette.color(QPalette::Base), true},
  };
  Application->ShowMainForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus->objectName().toStdString() + " in " +
                 c.active->windowTitle().toStdString());
    QApplication::setActiveWindow(&d);
    c.focus->setFocus();
    QApplication::setActiveWindow(c.active);
    expectDrawn(g.viewport()->grab().toImage(), c.fill, c.dotted);
  }
  SCOPED_TRACE("while the error box is open");
  SetGridText(4, 1, "abc");
  QImage shown;
  WithModal([&] { d.btnDraw->click(); },
            [&](QWidget* box) {
              shown = g.viewport()->grab().toImage();
              box->close();
            });
  ASSERT_FALSE(shown.isNull());
  expectDrawn(shown, palette.color(QPalette::Base), true);
}

// A text longer than its cell is cut at the cell's edge, not shortened with
// an ellipsis.
TEST_F(ProgramTest, GridClipsLongTextsAtTheCellsEdge) {
  TStringGridView& g = *frmDialog->GridView;
  g.setCurrentIndex(GridCell(0, 1));
  for (const int col : {0, 1}) {
    SCOPED_TRACE(col);
    frmDialog->Grid.SetCells(col, 6, std::string(60, '8'));
    const QRect cell = g.visualRect(GridCell(6, col));
    const QImage image = g.viewport()->grab().toImage();
    // The last columns of the cell cut through eights, where an ellipsis
    // would leave a dot or two on the baseline.
    int cut = 0;
    for (int x = cell.right() - 8; x <= cell.right(); ++x) {
      int inked = 0;
      for (int y = cell.top(); y <= cell.bottom(); ++y) inked += Inked(image.pixel(x, y));
      cut += inked >= 3;
    }
    EXPECT_GE(cut, 4);
  }
}

// A cell's text stands at two pixels from its left and top edges, in every
// column and whatever the row's height: its ink is where a text whose line
// begins at (Left + 2, Top + 2) has it.
TEST_F(ProgramTest, GridCellTextsStandAtTwoPixelsFromTheCellsTopLeft) {
  TStringGridView& g = *frmDialog->GridView;
  frmDialog->Grid.SetCells(0, 1, "88");
  frmDialog->Grid.SetCells(1, 1, "88");
  frmDialog->Grid.SetCells(1, 2, "88");
  g.setRowHeight(1, 41);
  g.setCurrentIndex(GridCell(2, 1));
  g.setFocus();
  const QFontMetrics metrics(g.font());
  const QRect ink = metrics.tightBoundingRect("88").translated(2, 2 + metrics.ascent());
  const QImage image = g.viewport()->grab().toImage();
  struct Case {
    int row, col;
    const char* what;
  };
  for (const Case& c : {Case{1, 0, "label, tall row"}, Case{1, 1, "value, tall row"},
                        Case{2, 1, "current value, row of 24"}}) {
    SCOPED_TRACE(c.what);
    const QRect cell = g.visualRect(GridCell(c.row, c.col));
    QRect inked;
    // Inside the dotted frame of the current cell.
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
      for (int x = cell.left() + 1; x < cell.right(); ++x)
        if (Inked(image.pixel(x, y))) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    inked.translate(-cell.topLeft());
    EXPECT_NEAR(inked.top(), ink.top(), 1);
    EXPECT_NEAR(inked.bottom(), ink.bottom(), 1);
    EXPECT_NEAR(inked.left(), ink.left(), 1);
  }
}
