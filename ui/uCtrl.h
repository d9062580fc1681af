#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/StringGrid.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Form.h"
#include "platform/qt/SavePictureDialog.h"
#include "platform/qt/StringGridView.h"

class Draw_Object;

// The controller dialog: the drawing types, the parameter table of the
// selected one, and the Draw and Save commands.
class TfrmDialog : public TForm {
  Q_OBJECT
 public:
  TfrmDialog();
  ~TfrmDialog() override;

  TPanel* Panel1;
  QLabel* Label1;
  QLineEdit* edScreenWidth;
  TButton* btnDraw;
  QLabel* Label2;
  QLineEdit* edScreenHeight;
  TButton* btnSave;
  QLabel* Label4;
  TComboBox* Combobox;
  TPanel* Panel2;
  QLabel* Label3;
  // The parameter table of the selected drawing type, and its view.
  TStringGrid Grid{2, 5};
  TStringGridView* GridView;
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

 private:
  // The drawing type of the selected item, or none.
  Draw_Object* SelectedType() const;
};

extern TfrmDialog* frmDialog;
