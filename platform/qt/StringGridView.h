#pragma once

#include <QTableWidget>

#include "platform/StringGrid.h"

// A string grid on the screen. Column 0 is its fixed column (grey, not
// editable, never current). The texts show as soon as they change; an edit of
// a value cell goes into the texts with every keystroke, and Escape gives the
// cell back the text it had before the edit. Rows keep
// their height unless dragged at their border inside the fixed column; the
// column widths stay fixed. Tab moves to the next value cell.
class TStringGridView : public QTableWidget, public TStringGrid {
  Q_OBJECT
 public:
  TStringGridView(QWidget* parent, int colCount, int rowCount);

  // A cell's size without the grid line below and right of it.
  static constexpr int kDefaultColWidth = 140;
  static constexpr int kDefaultRowHeight = 24;
  static constexpr int kGridLineWidth = 1;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void LoadRow(int row);
  void LoadAll();
  void CellEdited(QTableWidgetItem* item);
  // The row whose bottom border lies under y inside the fixed column, or -1.
  int RowBorderAt(const QPoint& pos) const;

  bool loading_ = false;
  int sizingRow_ = -1;
  int sizingOffset_ = 0;
};
