/*
 * Provides the shared setup and helpers for the UI tests. ProgramTest::SetUp installs a Recorder
 * event filter on the Application before creating the three forms, so that shows and hides during
 * creation are logged too. Track adds a log entry when a form is destroyed, and tests read log_
 * directly or through Count. The free helpers answer modal boxes through WithModal, edit grid
 * cells through the view's model, and copy the picture bitmap into a QImage.
 */
#include "tests/ui/ProgramFixture.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include <algorithm>
#include <map>

class ProgramTest::Recorder : public QObject {
 public:
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}

 protected:
  // By object name, so that a window is known while it is being created.
  bool eventFilter(QObject* watched, QEvent* event) override {
    static const std::map<QString, std::string> names = {
        {"frmMain", "main"}, {"frmMatu", "matu"}, {"frmDialog", "dialog"}};
    // Non-widgets map to end() before the static_cast, so the cast only ever sees widgets; the
    // isWindow test keeps child widgets that share a name out of the log.
    const auto it = watched->isWidgetType() ? names.find(watched->objectName()) : names.end();
    if (it != names.end() && static_cast<QWidget*>(watched)->isWindow()) {
      if (event->type() == QEvent::Show) log_.push_back("show " + it->second);
      if (event->type() == QEvent::Hide) log_.push_back("hide " + it->second);
    }
    // Returning false lets every event reach its target; the filter only observes.
    return false;
  }

 private:
  // Refers to the fixture's vector. TearDown deletes the recorder, so the reference never outlives
  // it.
  std::vector<std::string>& log_;
};

std::vector<ShownBox> ErrorBoxes(const std::function<void()>& trigger) {
  std::vector<ShownBox> boxes;
  // A modal that is not a message box is closed unrecorded. Each message box is recorded and
  // answered with OK, so trigger can return.
  WithModal(trigger, [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                     box->windowModality() == Qt::ApplicationModal,
                     box->textFormat() == Qt::PlainText});
    box->button(QMessageBox::Ok)->click();
  });
  return boxes;
}

QModelIndex GridCell(int row, int col) { return frmDialog->GridView->model()->index(row, col); }

void SetGridText(int row, int col, const QString& text) {
  frmDialog->GridView->model()->setData(GridCell(row, col), text);
}

QImage PictureImage() {
  const TBitmap* bitmap = frmMain->Image->Picture().Bitmap();
  if (!bitmap) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bitmap->ScanLine(0)), bitmap->Width(),
                bitmap->Height(), bitmap->Width() * 4, QImage::Format_RGB32)
      .copy();
}

void ProgramTest::SetUp() {
  recorder_ = new Recorder(log_);
  Application->installEventFilter(recorder_);
  Application->CreateForm(frmMain);
  Track(frmMain, "main");
  log_.push_back("created main");
  Application->CreateForm(frmMatu);
  Track(frmMatu, "matu");
  log_.push_back("created matu");
  Application->CreateForm(frmDialog);
  Track(frmDialog, "dialog");
  log_.push_back("created dialog");
}

void ProgramTest::Track(QWidget* window, const std::string& name) {
  QObject::connect(window, &QObject::destroyed,
                   [this, name] { log_.push_back("destroyed " + name); });
}

// Counts exact matches only: after a Remap, "show dialog" counts 2.
int ProgramTest::Count(const std::string& entry) const {
  return static_cast<int>(std::count(log_.begin(), log_.end(), entry));
}

void ProgramTest::TearDown() {
  // Forms are destroyed while the filter is still installed, so hides during destruction are still
  // logged; only then is the recorder removed and freed.
  Application->DestroyForms();
  Application->removeEventFilter(recorder_);
  delete recorder_;
}
