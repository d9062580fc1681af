/*
 * Runs the program's top-level windows on Qt. Each showing of a hidden window first goes through
 * PrepareMapping, which creates the native windows, ties a secondary window to the main one, sends
 * the frame and task-bar requests, and then fits a window with a designed place onto its screen.
 * The quiet_ flag, set around Remap and the application's hide and show, keeps OnShow from running
 * and keeps hiddenWithApplication_ from being cleared. After mapping, setVisible may pump the
 * event loop until the window is exposed.
 */
#include "platform/qt/Form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QWindow>

#include <algorithm>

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
  // Read and cleared by KeepOnScreen, so only the first mapping after this call moves the window.
  designed_ = true;
}

QPoint KeptOnScreen(const QPoint& designed, const QSize& outer, const QRect& area) {
  // Clamps one axis: the place is pulled back until place + size ends at first + extent, then
  // pushed up to first, so the lower bound wins for an oversize window. Example: place 1800, size
  // 300, area 0..1920 gives min(1800, 1620) = 1620; size 2000 gives min(1800, -80) = -80, then
  // max(-80, 0) = 0.
  const auto keep = [](int place, int size, int first, int extent) {
    return std::max(std::min(place, first + extent - size), first);
  };
  return {keep(designed.x(), outer.width(), area.x(), area.width()),
          keep(designed.y(), outer.height(), area.y(), area.height())};
}

void TForm::KeepOnScreen() {
  // Cleared before the screen check, so a window without a screen is not tried again.
  designed_ = false;
  const QScreen* screen = this->screen();
  if (!screen) return;
  // The frame the window manager will give, else the one the window system
  // knows already.
  QMargins frame = RequestFrameExtents(this);
  if (frame.isNull()) frame = windowHandle()->frameMargins();
  // The outer size is the client size grown by the frame, and pos() is the frame's top-left, so
  // the whole frame is fitted into the screen's available area.
  const QPoint place = KeptOnScreen(pos(), size().grownBy(frame), screen->availableGeometry());
  // A window that already fits keeps its exact designed place.
  if (place != pos()) MoveFrameTo(place, frame);
}

void TForm::MoveFrameTo(const QPoint& place, const QMargins& frame) {
  // Equal sizes mean Qt does not know the frame yet and a move places the client area, so the
  // frame's left and top margins are added. Example: place (0, 0) with margins left 4, top 24
  // moves the client to (4, 24).
  const bool placedByFrame = frameGeometry().size() != size();
  move(placedByFrame ? place : place + QPoint(frame.left(), frame.top()));
}

void TForm::BeforeDestruction() {
  if (OnDestroy) Dispatch(OnDestroy);
}

namespace {
constexpr int kMaxExposeWaitMs = 300;
}

void TForm::PrepareMapping() {
  TForm* main = Application ? Application->MainForm() : nullptr;
  if (main && main != this) {
    // Both native windows must exist before the transient parent can be set on their handles;
    // create() makes them without showing either.
    main->create();
    create();
    windowHandle()->setTransientParent(main->windowHandle());
    if (dialogFrame_ != Frame::Sizeable)
      RequestDialogFrame(this, dialogFrame_ == Frame::DialogClose);
    RequestSkipTaskbar(this);
  }
  // The task bar labels the program's entry, the main window's, with the
  // application's title; the caption stays the window's own.
  if (main == this) RequestIconName(this, Application->Title());
  // The frame the window manager tells depends on the requests above.
  if (designed_) KeepOnScreen();
}

void TForm::Remap() {
  if (!isVisible()) return;
  quiet_ = true;
  // This bypasses the override, so the hide runs no preparation; the following setVisible goes
  // through it and runs PrepareMapping again, as the window is now hidden.
  QWidget::setVisible(false);
  setVisible(true);
  quiet_ = false;
}

void TForm::HideWithApplication() {
  if (!isVisible()) return;
  quiet_ = true;
  hide();
  quiet_ = false;
  // Set only when the window was visible, so ShowWithApplication brings back only windows this
  // call hid.
  hiddenWithApplication_ = true;
}

void TForm::ShowWithApplication() {
  if (!hiddenWithApplication_) return;
  // Any setVisible made without quiet_ between the two calls clears the flag too, which is how a
  // window hidden meanwhile stays hidden.
  hiddenWithApplication_ = false;
  quiet_ = true;
  show();
  quiet_ = false;
  raise();
}

void TForm::setVisible(bool visible) {
  // Any visibility change outside the quiet paths cancels a pending restore.
  if (!quiet_) hiddenWithApplication_ = false;
  // Only a hidden window is prepared, so repeated show calls don't repeat the requests or the
  // move.
  if (visible && !isVisible()) PrepareMapping();
  QWidget::setVisible(visible);
  // No wait on hiding, when the wait was not asked for, or without a native window.
  if (!visible || !exposeOnShow_ || !windowHandle()) return;
  // Only the window system's answer is awaited; no user input is handled.
  QElapsedTimer waited;
  waited.start();
  // Capped at kMaxExposeWaitMs so a window that is never exposed cannot hold the caller.
  while (!windowHandle()->isExposed() && waited.elapsed() < kMaxExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Sleeps 200 microseconds between polls, and only while the window is still unexposed.
    if (!windowHandle()->isExposed()) QThread::usleep(200);
  }
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, not from a show call; they do not run
  // OnShow, and neither do the quiet paths.
  if (OnShow && !event->spontaneous() && !quiet_) Dispatch(OnShow);
}

void PrepareApplicationDialog(QWidget* dialog, bool sizeable) {
  dialog->winId();  // the native window, for the requests
  // The owner's top-level window is the transient parent, so a dialog opened from a child widget
  // is still tied to its window.
  if (QWidget* owner = dialog->parentWidget())
    dialog->windowHandle()->setTransientParent(owner->window()->windowHandle());
  RequestDialogFrame(dialog, true, sizeable);
  RequestSkipTaskbar(dialog);
}

void GiveActivationBack(QWidget* window) {
  if (Application) Application->GiveActivationBack(window);
}
