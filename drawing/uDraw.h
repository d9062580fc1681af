#pragma once

#include <cstdint>
#include <string>

#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/ProgressBar.h"
#include "platform/StringGrid.h"

// The base of every drawing type: a display name, the rows it puts into the
// parameter table, and the picture it renders from the values in the table.
class Draw_Object : public TObject {
 public:
  explicit Draw_Object(std::int32_t ATag);

  std::string GetName() const { return FName; }
  // Where Draw reports progress; not owned.
  void SetProgressBar(TProgressBar* Bar) { FProgressBar = Bar; }

  // Writes the type's parameter rows; the base empties every row and keeps
  // the row count.
  virtual void SetupGrid(TStringGrid& Grid);
  // Renders the picture from the table's values; the base does nothing.
  virtual void Draw(TStringGrid& Grid, TImage& Image);

 protected:
  std::int32_t FTag;
  TProgressBar* FProgressBar = nullptr;
  std::string FName;
};
