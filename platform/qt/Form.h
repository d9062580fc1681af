#pragma once

#include <QWidget>

#include <functional>

// A top-level window with the program's font and the style's window colour.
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

 protected:
  // Ends construction: runs OnCreate, then shows the window when the
  // definition makes it visible.
  void Created(bool visible);
  // Sets the size of the client area and its designed position.
  void SetClientBounds(int left, int top, int width, int height);
  // Showing waits (briefly) until the window is on the screen, so that it can
  // repaint while a handler that showed it keeps the message loop busy.
  void SetExposeOnShow(bool wait) { exposeOnShow_ = wait; }

  void showEvent(QShowEvent* event) override;

 private:
  bool exposeOnShow_ = false;
};
