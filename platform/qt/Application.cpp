#include "platform/qt/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/Locale.h"

TApplication* Application = nullptr;

namespace {

constexpr const char* kFormFamily = "ＭＳ Ｐゴシック";
constexpr const char* kFormFamilyHere = "IPAPGothic";

}  // namespace

QString ApplicationTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QFont FormFont() {
  QFont font(QString::fromUtf8(kFormFamily));
  font.setPixelSize(12);
  return font;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Application = this;
  title_ = ApplicationTitle(applicationFilePath());
  setApplicationName(title_);
  // Lets the desktop match the windows with the launcher.
  setDesktopFileName(SORAMIKA_APP_ID);
  // The picture window's closing ends the loop, not the last window's.
  setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
  DestroyForms();
  Application = nullptr;
}

void TApplication::Initialize() {
  QFont::insertSubstitution(QString::fromUtf8(kFormFamily), QString::fromUtf8(kFormFamilyHere));
  if (translator_.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&translator_);
  SetDecimalSeparator(RegionalDecimalSeparator());
}

void TApplication::ShowMainForm() {
  if (!mainForm_) return;
  mainForm_->show();
  mainForm_->activateWindow();
  // Without a window manager nothing keeps the stay-on-top windows above the
  // main window that has just been mapped over them.
  for (const FormEntry& entry : forms_)
    if (entry.form->isVisible() && entry.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      entry.form->raise();
  // Wayland takes a window's owner only when it is mapped: the windows shown
  // before the main window learn it now.
  if (platformName().startsWith("wayland"))
    for (const FormEntry& entry : forms_)
      if (entry.form != mainForm_) entry.form->Remap();
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->installEventFilter(this);
  ShowMainForm();
  exec();
  DestroyForms();
}

void TApplication::DestroyForms() {
  for (const FormEntry& entry : forms_) entry.form->hide();
  while (!forms_.empty()) {
    const FormEntry entry = forms_.back();
    entry.form->BeforeDestruction();
    forms_.pop_back();
    delete entry.form;
    entry.forget();
  }
  mainForm_ = nullptr;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  // exit, not quit: quit asks every window to close, and the controller refuses.
  if (watched == mainForm_ && event->type() == QEvent::Close) exit(0);
  return QApplication::eventFilter(watched, event);
}

void TApplication::ShowException(const std::exception& e) {
  // Message() keeps a quoted text whole; what() ends at a NUL byte in it.
  const auto* own = dynamic_cast<const Exception*>(&e);
  const std::string message = own ? own->Message() : e.what();
  QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(ShownMessage(message)),
                  QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void TApplication::HandleException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    ShowException(ex);
  } catch (...) {
    ShowException(Exception("Unknown exception"));
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

bool TApplication::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) SetDecimalSeparator(RegionalDecimalSeparator());
  return QApplication::event(event);
}
