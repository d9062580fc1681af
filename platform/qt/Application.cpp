#include "platform/qt/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <future>
#include <string>
#include <system_error>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/Locale.h"

TApplication* Application = nullptr;

namespace {

// How long after restoring the application the main window's activation is
// handed on to the window that was active before, unless the user clicks or
// types first: long enough for a window manager on a busy machine.
constexpr int kReactivateMs = 5000;

constexpr const char* kFormFamily = "ＭＳ Ｐゴシック";
constexpr const char* kFormFamilyHere = "IPAPGothic";

// Gives the installed face the windows' family name as one more name of its
// own, so that a request for that family finds it at once: a substitution
// would first go through fontconfig's fallback lists for every script.
bool AddFamilyAlias() {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return false;
  const std::string rule = std::string(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="scan">
    <test name="family"><string>)") +
                           kFormFamilyHere + R"(</string></test>
    <edit name="family" mode="append_last"><string>)" +
                           kFormFamily + R"(</string></edit>
  </match>
</fontconfig>
)";
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule.c_str()),
                                      FcFalse))
    return false;
  bool added = false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFormFamilyHere));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        added = FcConfigAppFontAddFile(config, file) || added;
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return added;
}

// The alias being made on a thread of its own, once PrepareFonts has started
// it. Qt itself first asks fontconfig for the first text's font, after
// Initialize, so until then the thread has the configuration to itself.
std::future<bool>& PreparedAlias() {
  static std::future<bool> alias;
  return alias;
}

}  // namespace

void PrepareFonts() {
  try {
    PreparedAlias() = std::async(std::launch::async, AddFamilyAlias);
  } catch (const std::system_error&) {
    // No thread: Initialize does the work itself.
  }
}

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
  std::future<bool>& prepared = PreparedAlias();
  const bool alias = prepared.valid() ? prepared.get() : AddFamilyAlias();
  if (!alias)
    QFont::insertSubstitution(QString::fromUtf8(kFormFamily), QString::fromUtf8(kFormFamilyHere));
  // The default font too, so that the error and file dialogs show their
  // Japanese texts in the same face, and no widget ever looks up the
  // platform's default family (Qt lays out a new edit's text in it first).
  setFont(FormFont());
  if (translator_.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&translator_);
  SetDecimalSeparator(RegionalDecimalSeparator());
}

void TApplication::ShowMainForm() {
  if (!mainForm_) return;
  // Its closing and its minimising are the application's.
  mainForm_->installEventFilter(this);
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
  ShowMainForm();
  exec();
  DestroyForms();
}

void TApplication::DestroyForms() {
  activated_.clear();
  minimised_ = false;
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
  if (watched == mainForm_ && event->type() == QEvent::WindowStateChange) MainFormStateChanged();
  return QApplication::eventFilter(watched, event);
}

void TApplication::MainFormStateChanged() {
  const bool minimised = mainForm_->isMinimized();
  if (minimised == minimised_) return;
  minimised_ = minimised;
  // The window active before is active again after the restoring.
  if (minimised) activeWhenMinimised_ = ActiveForm();
  for (const FormEntry& entry : forms_) {
    if (entry.form == mainForm_) continue;
    if (minimised)
      entry.form->HideWithApplication();
    else
      entry.form->ShowWithApplication();
  }
  if (minimised || !activeWhenMinimised_ || activeWhenMinimised_ == mainForm_) return;
  GiveActivationBack(activeWhenMinimised_);
  // The restoring activates the main window too, before or after this; that
  // activation is handed on once, if it comes within a moment and before the
  // user clicks or types.
  reactivate_ = activeWhenMinimised_;
  QTimer::singleShot(kReactivateMs, this, [this, restoring = ++restorings_] {
    if (restoring == restorings_) reactivate_ = nullptr;
  });
}

void TApplication::Activated(QWidget* window) {
  std::erase_if(activated_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
  activated_.push_back(window);
}

QWidget* TApplication::ActiveForm() const {
  for (auto it = activated_.rbegin(); it != activated_.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  return nullptr;
}

void TApplication::GiveActivationBack(QWidget* window) {
  if (!window || !window->isVisible()) return;
  // The window manager's answer comes later; what the program opens next
  // belongs to this window already.
  Activated(window);
  window->raise();
  window->activateWindow();
}

void TApplication::ShowException(const std::exception& e) {
  // Message() keeps a quoted text whole; what() ends at a NUL byte in it.
  const auto* own = dynamic_cast<const Exception*>(&e);
  const std::string message = own ? own->Message() : e.what();
  const QPointer<QWidget> owner = ActiveForm();
  QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(ShownMessage(message)),
                  QMessageBox::Ok, owner);
  // The message quotes the user's text exactly: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  PrepareApplicationDialog(&box, false);
  box.exec();
  GiveActivationBack(owner);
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
  // A click or a key of the user's own decides where the activation goes.
  // (The event's type first: the destructor still sends events once the
  // members are gone.)
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
      reactivate_)
    reactivate_ = nullptr;
  if (event->type() == QEvent::WindowActivate)
    if (auto* form = qobject_cast<TForm*>(receiver)) {
      if (form == mainForm_ && reactivate_) {
        const QPointer<QWidget> window = reactivate_;
        reactivate_ = nullptr;
        QMetaObject::invokeMethod(
            this, [this, window] { GiveActivationBack(window); }, Qt::QueuedConnection);
      }
      Activated(form);
    }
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
