#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/Controls.h"
#include "platform/qt/Form.h"
#include "platform/qt/SavePictureDialog.h"
#include "platform/qt/StringGridView.h"

// The controller dialog: the drawing types, the parameter table of the
// selected one, and the Draw and Save commands.
class TfrmDialog : public TForm {
  Q_OBJECT
 public:
  TfrmDialog();

  TPanel* Panel1;
  QLabel* Label1;
  QLineEdit* edScreenWidth;
  QPushButton* btnDraw;
  QLabel* Label2;
  QLineEdit* edScreenHeight;
  QPushButton* btnSave;
  QLabel* Label4;
  TComboBox* Combobox;
  TPanel* Panel2;
  QLabel* Label3;
  TStringGridView* Grid;
  TSavePictureDialog* SavePictureDialog;

  void FormCreate();
  void FormShow();
  void Select_Draw_Object();
  void btnDrawClick();
  void btnSaveClick();
  void FormDestroy();

 protected:
  // There is no close button; the window manager's close does nothing either.
  void closeEvent(QCloseEvent* event) override;
};

extern TfrmDialog* frmDialog;
