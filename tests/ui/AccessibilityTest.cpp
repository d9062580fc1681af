#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include "drawing/DWarp.h"
#include "tests/ui/ProgramFixture.h"

namespace {

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

TEST_F(ProgramTest, WindowsAndThePictureTellTheirRolesAndNames) {
  struct Case {
    QWidget* widget;
    QAccessible::Role role;
    QString name;
  };
  const std::vector<Case> cases = {
      {frmMain, QAccessible::Window, "SORAMIKA-03"},
      {frmMatu, QAccessible::Dialog, "待ってね"},
      {frmDialog, QAccessible::Dialog, "こんとろーら"},
      {frmMain->Image, QAccessible::Graphic, "SORAMIKA-03 picture"},
      {frmMatu->barView, QAccessible::ProgressBar, ""},
      {frmDialog->GridView, QAccessible::Table, "描画の設定(P)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    QAccessibleInterface* iface = Accessible(c.widget);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
  }
}

// A screen reader names the grid's rows, and each value cell, by the row's
// label; the value is the cell's description, and the editor has the label too.
TEST_F(ProgramTest, GridRowsAndValueCellsAreNamedByTheirLabels) {
  TStringGridView& g = *frmDialog->GridView;
  QAccessibleTableInterface* table = Accessible(&g)->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 8);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const QString label = QString::fromStdString(WarpLabels[row]);
    QAccessibleInterface* value = table->cellAt(row, 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(QAccessible::Name), label);
    EXPECT_EQ(value->text(QAccessible::Description), QString::fromStdString(WarpDefaults[row]));
    EXPECT_EQ(table->cellAt(row, 0)->text(QAccessible::Name), label);
    const QList<QAccessibleInterface*> headers = value->tableCellInterface()->rowHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), label);
    // Qt makes the header cells anew for the caller and keeps none: handed
    // to its cache, they go with it.
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(headers[0]));
    EXPECT_EQ(table->rowDescription(row), label);
  }
  // The names follow the table's texts.
  frmDialog->Grid.SetCells(0, 6, "f:新しい");
  frmDialog->Grid.SetCells(1, 6, "0.5");
  EXPECT_EQ(table->cellAt(6, 1)->text(QAccessible::Name), "f:新しい");
  EXPECT_EQ(table->cellAt(6, 1)->text(QAccessible::Description), "0.5");
  EXPECT_EQ(table->rowDescription(6), "f:新しい");

  QApplication::setActiveWindow(frmDialog);
  g.setFocus();
  g.setCurrentIndex(GridCell(4, 1));
  QTest::keyClick(&g, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Accessible(editor)->text(QAccessible::Name), QString::fromStdString(WarpLabels[4]));
}
