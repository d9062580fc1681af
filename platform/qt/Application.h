#pragma once

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <exception>
#include <functional>
#include <vector>

#include "platform/qt/Form.h"

// The application's title: the file name without its folder, cut at its
// first ".", every character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// The font of every window: "ＭＳ Ｐゴシック", 12 pixels high, which the program
// maps onto IPA P Gothic.
QFont FormFont();

// Starts reading the font configuration and naming the windows' face on a
// thread of its own, so that it overlaps the connection to the window system.
// Called before the application object; TApplication::Initialize waits for it.
void PrepareFonts();

// The application object: owns the windows, runs the message loop, reports
// the exceptions that end an event handler.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  QString Title() const { return title_; }

  // Translations, fonts (the forms' font is the default font) and the
  // decimal separator.
  void Initialize();

  // Creates a window into ref; the first one created is the main window.
  template <class F>
  void CreateForm(F*& ref) {
    ref = new F();
    forms_.push_back({ref, [&ref] { ref = nullptr; }});
    if (!mainForm_) mainForm_ = ref;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main window, runs the message loop until it is closed, then
  // hides every window and destroys them, the last created first.
  void Run();
  void ShowMainForm();
  void DestroyForms();

  // The window last activated that is still on the screen, or none.
  QWidget* ActiveForm() const;
  // Gives the activation back to a window of the program (see Form.h), which
  // is the active one from now on.
  void GiveActivationBack(QWidget* window);

  // The error report: a modal box over all windows with the message, owned
  // by the active window, which has the activation back once it is closed.
  void ShowException(const std::exception& e);
  void HandleException(std::exception_ptr e);

  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct FormEntry {
    TForm* form;
    std::function<void()> forget;
  };

  // Minimising the main window minimises the application: the other windows
  // are hidden with it and shown again when it is restored.
  void MainFormStateChanged();

  QString title_;
  QTranslator translator_;
  std::vector<FormEntry> forms_;
  TForm* mainForm_ = nullptr;
  // The program's windows by activation, the last activated last.
  std::vector<QPointer<QWidget>> activated_;
  void Activated(QWidget* window);
  bool minimised_ = false;
  QPointer<QWidget> activeWhenMinimised_;
  QPointer<QWidget> reactivate_;
  int restorings_ = 0;  // the last restoring's number, for its time limit
};

extern TApplication* Application;

// Runs one event handler: an exception ends the handler and goes to the
// application's error report instead of into Qt's event loop.
template <class Handler>
void Dispatch(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    Application->HandleException(std::current_exception());
  }
}
