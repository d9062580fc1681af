#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "platform/StringGrid.h"

// The texts of a string grid as a table for a Qt view. The grid keeps the
// texts: the model reads them, writes edits of value cells into them, and
// passes the grid's changes on to the view. The grid must outlive the model.
// Columns before FixedCols are fixed: shown in the view's button colours,
// neither editable nor selectable. For a screen reader a row is named by its
// label (the text of column 0), and so is each value cell; a value cell's
// text is its description.
class TStringGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int FixedCols = 1;

  // view gives the colours of the fixed cells and owns the model.
  TStringGridModel(TStringGrid& grid, QWidget* view);
  ~TStringGridModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void GridChanged(int row);
  // Announces rows added or cut off since the last count.
  void RowCountChanged();

  TStringGrid& grid_;
  QWidget* view_;
  // The row count the views know of; it follows the grid's through
  // RowCountChanged, so that rows cut off can still be announced.
  int rowCount_;
};
