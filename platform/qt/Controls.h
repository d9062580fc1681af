#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "platform/Object.h"

// A panel: a frame with a raised outer bevel, or none.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  enum class Bevel { Raised, None };
  TPanel(QWidget* parent, Bevel outer);
};

// A label right-aligned on its designed right edge that grows to the left
// when its text needs more room, and whose accelerator focuses focusControl.
QLabel* NewRightLabel(QWidget* parent, const QString& text, const QRect& bounds,
                      QWidget* focusControl);

// A push button that Enter clicks while it has the focus, as Space does.
class TButton : public QPushButton {
  Q_OBJECT
 public:
  TButton(QWidget* parent, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A combo box with a drop-down list and an editable text. Its items carry an
// object each, not owned. Typing into the text leaves no item selected.
class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TComboBox(QWidget* parent);

  int Count() const { return count(); }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index) { setCurrentIndex(index); }
  void AddItem(const std::string& text, TObject* object);
  TObject* Objects(int index) const;

 private:
  void TextEdited(const QString& text);
};
