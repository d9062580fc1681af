#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QModelIndex>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/Application.h"
#include "tests/support/ModalAnswer.h"
#include "ui/uCtrl.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

// What one modal box showed.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool modal = false;
  // Its text shown as it is, never read as markup.
  bool plain = false;
};

// Runs trigger and records the error boxes it opens, answering each with OK.
std::vector<ShownBox> ErrorBoxes(const std::function<void()>& trigger);

// A cell of the controller's grid as its view sees it.
QModelIndex GridCell(int row, int col);

// Writes a cell's text through the grid's view, as an edit does.
void SetGridText(int row, int col, const QString& text);

// The bitmap of the picture window as an image (null while empty).
QImage PictureImage();

// The start-up of the program: the three windows created in order, with a
// log of their showings, hidings and destructions.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Track(QWidget* window, const std::string& name);
  int Count(const std::string& entry) const;

  std::vector<std::string> log_;

 private:
  class Recorder;
  Recorder* recorder_ = nullptr;
};
