#pragma once

#include <functional>
#include <string>
#include <vector>

// The state of a string grid: RowCount rows of ColCount text cells.
class TStringGrid {
 public:
  TStringGrid(int colCount, int rowCount);

  int ColCount() const { return colCount_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Rows added are empty; rows cut off lose their texts.
  void SetRowCount(int count);

  // The text of the cell in column col and row row; empty outside the grid.
  const std::string& Cells(int col, int row) const;
  // Writing outside the grid is ignored.
  void SetCells(int col, int row, const std::string& text);
  // Empties every cell of one row.
  void ClearRow(int row);

  // Called after the texts or the row count changed, with the changed row,
  // or -1 when the row count changed.
  std::function<void(int row)> OnChange;

 private:
  bool Contains(int col, int row) const;
  void Changed(int row) {
    if (OnChange) OnChange(row);
  }

  int colCount_;
  std::vector<std::vector<std::string>> rows_;
};
