/*
 * Stores texts as rows of exactly colCount_ strings each; out-of-range reads return a shared empty
 * string, and references into rows_ can dangle after SetRowCount resizes.
 */
#include "platform/StringGrid.h"

#include <algorithm>

namespace {
const std::string kEmpty;
}

TStringGrid::TStringGrid(int colCount, int rowCount) : colCount_(std::max(colCount, 0)) {
  // OnChange is still unset during construction, so this first resize notifies nobody.
  SetRowCount(rowCount);
}

void TStringGrid::SetRowCount(int count) {
  count = std::max(count, 0);
  if (count == RowCount()) return;
  rows_.resize(static_cast<std::size_t>(count), std::vector<std::string>(colCount_));
  Changed(-1);
}

bool TStringGrid::Contains(int col, int row) const {
  return col >= 0 && col < colCount_ && row >= 0 && row < RowCount();
}

const std::string& TStringGrid::Cells(int col, int row) const {
  return Contains(col, row) ? rows_[row][col] : kEmpty;
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  if (!Contains(col, row) || rows_[row][col] == text) return;
  rows_[row][col] = text;
  Changed(row);
}

void TStringGrid::ClearRow(int row) {
  // Column 0 stands for the whole row, so with zero columns no row is ever cleared; a valid row is
  // reported even if it was already empty.
  if (!Contains(0, row)) return;
  for (auto& cell : rows_[row]) cell.clear();
  Changed(row);
}
