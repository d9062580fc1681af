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

 protected:
  // Ends construction: runs OnCreate, then shows the window when the
  // definition makes it visible.
  void Created(bool visible);
  // Sets the size of the client area and its designed position.
  void SetClientBounds(int left, int top, int width, int height);

  void showEvent(QShowEvent* event) override;
};
