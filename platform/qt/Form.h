#pragma once

#include <QWidget>

#include <functional>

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

 protected:
  // Ends construction: runs OnCreate, then shows the window when the
  // definition makes it visible.
  void Created(bool visible);
  // Sets the size of the client area and its designed position.
  void SetClientBounds(int left, int top, int width, int height);
  // Showing waits (briefly) until the window is on the screen, so that it can
  // repaint while a handler that showed it keeps the message loop busy.
  void SetExposeOnShow(bool wait) { exposeOnShow_ = wait; }
  // A dialog frame: border and title, with a close button or none.
  void SetDialogFrame(bool closeButton) {
    dialogFrame_ = closeButton ? Frame::DialogClose : Frame::Dialog;
  }

  void showEvent(QShowEvent* event) override;

 private:
  enum class Frame { Sizeable, Dialog, DialogClose };
  // Owner and frame, asked for before every mapping.
  void PrepareMapping();

  bool exposeOnShow_ = false;
  bool remapping_ = false;
  Frame dialogFrame_ = Frame::Sizeable;
};
