#include "ui/uCtrl.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "drawing/DrawingKinds.h"
#include "platform/qt/Application.h"
#include "platform/qt/WaitedWork.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

TfrmDialog* frmDialog = nullptr;

namespace {

// Hides a window when the scope ends, also by an exception.
class THideOnExit {
 public:
  explicit THideOnExit(QWidget* window) : window_(window) {}
  ~THideOnExit() { window_->hide(); }
  THideOnExit(const THideOnExit&) = delete;
  THideOnExit& operator=(const THideOnExit&) = delete;

 private:
  QWidget* window_;
};

QLineEdit* NewEdit(QWidget* parent, const QString& text, const QRect& bounds) {
  // The text comes once the edit has its font: an edit made with its text
  // lays it out twice, first in the application's default font.
  auto* edit = new QLineEdit(parent);
  edit->setText(text);
  edit->setGeometry(bounds);
  return edit;
}

TButton* NewButton(QWidget* parent, const QString& text, const QRect& bounds) {
  auto* button = new TButton(parent, text);
  button->setGeometry(bounds);
  return button;
}

// A drawing from this long on (seconds) is worth watching in the waiting
// window.
constexpr long double kWatchedSeconds = 0.1L;

// Whether the drawing will take long enough for a person to watch its
// progress, by its type's estimate of the values in the table. Values that
// are no number or that the drawing refuses end it at once; the drawing
// itself raises their error.
bool Watched(const Draw_Object& type, const TStringGrid& Grid, const TImage& Image) {
  const TDrawingKind* kind = KindOf(type);
  if (!kind) return true;
  try {
    return kind->Estimate(Grid, Image.Width(), Image.Height()).seconds >= kWatchedSeconds;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

TfrmDialog::TfrmDialog()
    : TForm(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmDialog");
  setWindowTitle("こんとろーら");
  SetClientBounds(234, 169, 315, 430);
  setFixedSize(315, 430);
  SetDialogFrame(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new TPanel(this, TPanel::Bevel::Raised);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(89);
  edScreenWidth = NewEdit(Panel1, "640", {104, 4, 113, 20});
  edScreenWidth->setObjectName("edScreenWidth");
  Label1 = NewRightLabel(Panel1, "画面の横幅(&W)", {20, 8, 77, 12}, edScreenWidth);
  Label1->setObjectName("Label1");
  btnDraw = NewButton(Panel1, "描画(&D)", {224, 8, 75, 25});
  btnDraw->setObjectName("btnDraw");
  edScreenHeight = NewEdit(Panel1, "400", {104, 28, 113, 20});
  edScreenHeight->setObjectName("edScreenHeight");
  Label2 = NewRightLabel(Panel1, "画面の縦高さ(&H)", {12, 32, 85, 12}, edScreenHeight);
  Label2->setObjectName("Label2");
  btnSave = NewButton(Panel1, "保存(&S)", {224, 40, 75, 25});
  btnSave->setObjectName("btnSave");
  Combobox = new TComboBox(Panel1);
  Combobox->setObjectName("Combobox");
  Combobox->setGeometry(104, 52, 113, 20);
  Combobox->setEditText("Combobox");
  Label4 = NewRightLabel(Panel1, "描画の種類(&V)", {21, 56, 76, 12}, Combobox);
  Label4->setObjectName("Label4");

  Panel2 = new TPanel(this, TPanel::Bevel::None);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(24);

  GridView = new TStringGridView(this, Grid);
  GridView->setObjectName("Grid");
  Label3 = NewRightLabel(Panel2, "描画の設定(&P)", {24, 5, 75, 12}, GridView);
  Label3->setObjectName("Label3");
  // A screen reader names an edit by its label, but a table only by its own name.
  GridView->setAccessibleName(QString(Label3->text()).remove('&'));

  layout->addWidget(Panel1);
  layout->addWidget(Panel2);
  layout->addWidget(GridView, 1);

  // Tab order: Grid, then the controls of Panel1.
  setTabOrder(GridView, edScreenWidth);
  setTabOrder(edScreenWidth, btnDraw);
  setTabOrder(btnDraw, edScreenHeight);
  setTabOrder(edScreenHeight, btnSave);
  setTabOrder(btnSave, Combobox);
  GridView->setFocus();

  SavePictureDialog = new TSavePictureDialog(this);
  SavePictureDialog->setObjectName("SavePictureDialog");
  SavePictureDialog->Filters = {
      {"すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)", "*.bmp;*.ico;*.emf;*.wmf"},
      {"ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)", "*.bmp"},
      {"ｱｲｺﾝ (*.ico)", "*.ico"},
      {"ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)", "*.emf"},
      {"ﾒﾀﾌｧｲﾙ (*.wmf)", "*.wmf"},
  };
  SavePictureDialog->FilterIndex = 2;

  connect(btnDraw, &QPushButton::clicked, this, [this] { Dispatch([this] { btnDrawClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { Dispatch([this] { btnSaveClick(); }); });
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnDestroy = [this] { FormDestroy(); };

  Created(true);
}

// The view goes before the table it shows.
TfrmDialog::~TfrmDialog() { delete GridView; }

void TfrmDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void TfrmDialog::FormCreate() {
  for (const TDrawingKind* kind : WindowDrawingKinds()) {
    std::unique_ptr<Draw_Object> type = kind->Create(0);
    type->SetProgressBar(&frmMatu->bar);
    Combobox->AddItem(type->GetName(), type.get());
    type.release();  // the item's now; FormDestroy deletes it
  }
}

void TfrmDialog::FormShow() {
  Combobox->SetItemIndex(0);
  Select_Draw_Object();
}

Draw_Object* TfrmDialog::SelectedType() const {
  if (Combobox->ItemIndex() < 0) return nullptr;
  return dynamic_cast<Draw_Object*>(Combobox->Objects(Combobox->ItemIndex()));
}

void TfrmDialog::Select_Draw_Object() {
  if (Draw_Object* type = SelectedType()) type->SetupGrid(Grid);
}

void TfrmDialog::btnDrawClick() {
  Draw_Object* type = SelectedType();
  if (!type) return;
  frmMatu->WaitForScreenOnShow(Watched(*type, Grid, *frmMain->Image));
  frmMatu->show();
  {
    const THideOnExit hide(frmMatu);
    type->Draw(Grid, *frmMain->Image);
  }
  // The new picture goes to the screen at once, before the repaints that the
  // press itself asked for.
  frmMain->Image->repaint();
}

void TfrmDialog::btnSaveClick() {
  if (!SavePictureDialog->Execute()) return;
  // On a thread of its own, so that a save that waits (a FIFO whose reader
  // does not read, another program's lock) leaves the windows repainting and
  // the picture window's closing ending the program.
  const TPicture& picture = frmMain->Image->Picture();
  const std::string name = SavePictureDialog->FileNameBytes();
  RunWaited([&picture, &name] { picture.SaveToFile(name); });
}

void TfrmDialog::FormDestroy() {
  for (int i = Combobox->Count() - 1; i >= 0; --i) delete Combobox->Objects(i);
}
