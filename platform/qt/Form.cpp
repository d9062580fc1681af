#include "platform/qt/Form.h"

#include <QShowEvent>

#include "platform/qt/Application.h"

TForm::TForm(Qt::WindowFlags flags) : QWidget(nullptr, flags) { setFont(FormFont()); }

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

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (OnShow && !event->spontaneous()) Dispatch(OnShow);
}
