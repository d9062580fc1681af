/*
 * Builds the program's controls on Qt widgets: a panel with a raised bevel or none, a
 * right-aligned label at least as large as its text, a button that Return or Enter clicks while it
 * has the focus, and an editable combo box whose items each carry a TObject pointer. The combo box
 * never inserts typed text as an item, and typing over a chosen item drops the choice while
 * keeping what was typed.
 */
#include "platform/qt/Controls.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

TPanel::TPanel(QWidget* parent, Bevel outer) : QFrame(parent) {
  if (outer == Bevel::Raised) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
}

QLabel* NewRightLabel(QWidget* parent, const QString& text, const QRect& bounds,
                      QWidget* focusControl) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  label->setBuddy(focusControl);
  // The label grows leftward past bounds when its text needs more room: with bounds from x 10 to
  // 59 and a hint of 70, it spans x -10 to 59.
  const int width = std::max(bounds.width(), label->sizeHint().width());
  const int height = std::max(bounds.height(), label->sizeHint().height());
  label->setGeometry(bounds.right() + 1 - width, bounds.top(), width, height);
  return label;
}

TButton::TButton(QWidget* parent, const QString& text) : QPushButton(text, parent) {
  // Not the window's default: Enter elsewhere clicks no button.
  setAutoDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::TextEdited);
}

void TComboBox::AddItem(const std::string& text, TObject* object) {
  // Adding an item selects nothing and keeps the text.
  const int index = currentIndex();
  const QString shown = currentText();
  addItem(QString::fromStdString(text), QVariant::fromValue(object));
  if (currentIndex() != index) {
    setCurrentIndex(index);
    setEditText(shown);
  }
}

TObject* TComboBox::Objects(int index) const { return itemData(index).value<TObject*>(); }

void TComboBox::TextEdited(const QString& text) {
  if (currentIndex() < 0) return;
  const int cursor = lineEdit()->cursorPosition();
  setCurrentIndex(-1);
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(cursor);
}
