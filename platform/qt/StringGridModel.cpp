/*
 * Exposes a TStringGrid to Qt views. The constructor hooks the grid's OnChange, where a row number
 * reports that row's texts changed and a negative number reports a new row count. Cells are read
 * straight from the grid, while rowCount_ lags the grid's count so that insertions and removals
 * can be announced with their old bounds.
 */
#include "platform/qt/StringGridModel.h"

#include <QBrush>

TStringGridModel::TStringGridModel(TStringGrid& grid, QWidget* view)
    : QAbstractTableModel(view), grid_(grid), view_(view), rowCount_(grid.RowCount()) {
  grid_.OnChange = [this](int row) { GridChanged(row); };
}

// Unhooked so that the grid cannot call into a destroyed model.
TStringGridModel::~TStringGridModel() { grid_.OnChange = nullptr; }

int TStringGridModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : rowCount_;
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.ColCount();
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool fixed = index.column() < FixedCols;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The grid is indexed column first, row second, the reverse of QModelIndex.
      return QString::fromStdString(grid_.Cells(index.column(), index.row()));
    case Qt::BackgroundRole:
      if (fixed) return QBrush(view_->palette().color(QPalette::Button));
      break;
    case Qt::ForegroundRole:
      if (fixed) return QBrush(view_->palette().color(QPalette::ButtonText));
      break;
    case Qt::AccessibleTextRole:
      if (!fixed) return QString::fromStdString(grid_.Cells(0, index.row()));
      break;
    case Qt::AccessibleDescriptionRole:
      if (!fixed) return QString::fromStdString(grid_.Cells(index.column(), index.row()));
      break;
    default:
      break;
  }
  return {};
}

bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Fixed cells and roles other than EditRole return false, so the view keeps its value.
  if (!index.isValid() || role != Qt::EditRole || index.column() < FixedCols) return false;
  grid_.SetCells(index.column(), index.row(), value.toString().toStdString());
  return true;
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Fixed cells are enabled but neither selectable nor editable, so a view never starts editing
  // them.
  if (index.column() < FixedCols) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The rows have no numbers on the screen; their labels stand for them.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount_)
    return QString::fromStdString(grid_.Cells(0, section));
  // Horizontal headers, other roles and rows out of range get Qt's default section numbers.
  return QAbstractTableModel::headerData(section, orientation, role);
}

void TStringGridModel::GridChanged(int row) {
  if (row < 0) {
    // A negative row reports a change of the row count.
    RowCountChanged();
    return;
  }
  // One cell at a time, as a view hands an open editor the new text of its
  // cell only for a change of that one cell.
  for (int col = 0; col < grid_.ColCount(); ++col) {
    const QModelIndex cell = index(row, col);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
  }
  // The row's label is also its vertical header text, so the header is refreshed as well.
  emit headerDataChanged(Qt::Vertical, row, row);
}

void TStringGridModel::RowCountChanged() {
  const int count = grid_.RowCount();
  // Example: rowCount_ 3 and grid count 5 announce rows 3 to 4 inserted; rowCount_ 5 and grid
  // count 2 announce rows 2 to 4 removed; equal counts announce nothing.
  if (count > rowCount_) {
    beginInsertRows(QModelIndex(), rowCount_, count - 1);
    // The count changes between begin and end, as Qt's insert and remove protocol requires.
    rowCount_ = count;
    endInsertRows();
  } else if (count < rowCount_) {
    beginRemoveRows(QModelIndex(), count, rowCount_ - 1);
    rowCount_ = count;
    endRemoveRows();
  }
}
