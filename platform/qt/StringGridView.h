#pragma once

#include <QTableView>

#include "platform/StringGrid.h"

// A string grid on the screen, showing the grid it is given (which must
// outlive it). Column 0 is its fixed column (grey, not editable, never
// current). The texts show as soon as they change; an edit of a value cell
// goes into the texts with every keystroke, and Escape gives the cell back
// the text it had before the edit. Rows keep their height unless dragged at
// their border inside the fixed column; the column widths stay fixed. Tab
// moves to the next value cell, closing an open editor as Down does.
// A click on the current value cell, or Enter, opens its editor at once, and a
// typed character always starts an edit of the current value cell; Backspace
// opens it emptied. A double-click on another cell only makes it current. An
// open editor stays open while its window is inactive or minimised. The
// current cell shows in the normal colours with a dotted focus rectangle while
// the grid is its window's focused control, whichever window is active (at
// start-up, behind the error box), filled in the selection colour while
// another control of the window has the focus.
// Texts stand two pixels in from the cell's left and top edges, whatever the
// row's height, and are clipped at the cell's edge. A notch of the mouse wheel moves the
// current cell one row.
class TStringGridView : public QTableView {
  Q_OBJECT
 public:
  TStringGridView(QWidget* parent, TStringGrid& grid);

  // A cell's size without the grid line below and right of it.
  static constexpr int kDefaultColWidth = 140;
  static constexpr int kDefaultRowHeight = 24;
  static constexpr int kGridLineWidth = 1;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The row whose bottom border lies under y inside the fixed column, or -1.
  int RowBorderAt(const QPoint& pos) const;

  int sizingRow_ = -1;
  int sizingOffset_ = 0;
  // The wheel's turn not yet taken as whole notches.
  int wheelDelta_ = 0;
  // The cell the last click made current, and the click's time.
  QPersistentModelIndex movedTo_;
  quint64 movedAt_ = 0;
};
