/*
 * Defines the base drawing's constructor and its default table and draw behaviour.
 */
#include "drawing/uDraw.h"

Draw_Object::Draw_Object(std::int32_t ATag) : FTag(ATag) {}

void Draw_Object::SetupGrid(TStringGrid& Grid) {
  for (int row = 0; row < Grid.RowCount(); ++row) Grid.ClearRow(row);
}

void Draw_Object::Draw(TStringGrid&, TImage&) {}
