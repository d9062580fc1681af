#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

// A top-level window with the program's font and the style's window colour.
// Every window but the main one belongs to the main window: it stays above it,
// and the task bar shows the main window alone.
// Its handlers run through Dispatch: OnCreate once the window is built (see
// Created), OnShow on every showing, OnDestroy before it is destroyed.
class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(Qt::WindowFlags flags = Qt::Window);

  std::function<void()> OnCreate;
  std::function<void()> OnShow;
  std::function<void()> OnDestroy;

  // Runs OnDestroy; the application calls it right before deleting the window.
  void BeforeDestruction();

  void setVisible(bool visible) override;

  // Maps the window again, once the main window is on the screen, so that a
  // window system that takes the owner only at mapping (Wayland) learns it.
  // The show handler does not run.
  void Remap();

  // The application's minimising: the window is hidden with the main window,
  // and shown again with it unless something hid it meanwhile. The show
  // handler does not run.
  void HideWithApplication();
  void ShowWithApplication();

 protected:
  // Ends construction: runs OnCreate, then shows the window when the
  // definition makes it visible.
  void Created(bool visible);
  // Sets the size of the client area and its designed position (the outer
  // frame's), which the first mapping keeps where the window fits on its
  // screen.
  void SetClientBounds(int left, int top, int width, int height);
  // Showing waits (briefly) until the window is on the screen, so that it can
  // repaint while a handler that showed it keeps the message loop busy.
  void SetExposeOnShow(bool wait) { exposeOnShow_ = wait; }
  // A dialog frame: border and title, with a close button or none.
  void SetDialogFrame(bool closeButton) {
    dialogFrame_ = closeButton ? Frame::DialogClose : Frame::Dialog;
  }

  void showEvent(QShowEvent* event) override;

  // Moves the window so that its frame, of these margins, begins at place. A
  // window Qt has made is placed by its client area until Qt knows its frame
  // (it is the window manager's frame that goes to a designed place).
  void MoveFrameTo(const QPoint& place, const QMargins& frame);

 private:
  enum class Frame { Sizeable, Dialog, DialogClose };
  // Owner and frame, asked for before every mapping.
  void PrepareMapping();
  // Moves the window in from its designed place just enough to be whole on
  // its screen.
  void KeepOnScreen();

  bool exposeOnShow_ = false;
  bool quiet_ = false;  // shown or hidden without the show handler
  bool hiddenWithApplication_ = false;
  bool designed_ = false;  // has a designed place, not yet kept on the screen
  Frame dialogFrame_ = Frame::Sizeable;
};

// Where a window of that outer size goes: its designed place where it fits in
// the area, else moved in just enough; a window larger than the area starts
// at the area's left or top.
QPoint KeptOnScreen(const QPoint& designed, const QSize& outer, const QRect& area);

// Makes a modal dialog one of the application's: transient for its parent,
// out of the task bar, with a dialog's frame (a close button, no minimise or
// maximise button). Called before the dialog is shown.
void PrepareApplicationDialog(QWidget* dialog, bool sizeable);

// Gives the activation back to the window that opened a dialog or was active
// before a report, once that has closed; the window manager (or, without
// one, the window system) would hand it to another window or to none.
void GiveActivationBack(QWidget* window);
