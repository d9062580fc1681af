#include "platform/qt/Form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QShowEvent>
#include <QThread>
#include <QWindow>

#include "platform/qt/Accessibility.h"
#include "platform/qt/Application.h"
#include "platform/qt/WindowFrame.h"

TForm::TForm(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
  InstallAccessibleRoles();
  setFont(FormFont());
}

void TForm::Created(bool visible) {
  if (OnCreate) Dispatch(OnCreate);
  if (visible) show();
}

void TForm::SetClientBounds(int left, int top, int width, int height) {
  resize(width, height);
  move(left, top);
}

void TForm::BeforeDestruction() {
  if (OnDestroy) Dispatch(OnDestroy);
}

namespace {
constexpr int kMaxExposeWaitMs = 300;
}

void TForm::PrepareMapping() {
  TForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || main == this) return;
  main->create();
  create();
  windowHandle()->setTransientParent(main->windowHandle());
  if (dialogFrame_ != Frame::Sizeable) RequestDialogFrame(this, dialogFrame_ == Frame::DialogClose);
  RequestSkipTaskbar(this);
}

void TForm::Remap() {
  if (!isVisible()) return;
  remapping_ = true;
  QWidget::setVisible(false);
  setVisible(true);
  remapping_ = false;
}

void TForm::setVisible(bool visible) {
  if (visible && !isVisible()) PrepareMapping();
  QWidget::setVisible(visible);
  if (!visible || !exposeOnShow_ || !windowHandle()) return;
  // Only the window system's answer is awaited; no user input is handled.
  QElapsedTimer waited;
  waited.start();
  while (!windowHandle()->isExposed() && waited.elapsed() < kMaxExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!windowHandle()->isExposed()) QThread::usleep(200);
  }
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (OnShow && !event->spontaneous() && !remapping_) Dispatch(OnShow);
}
