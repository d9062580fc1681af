/*
 * Registers a factory that gives the program's window class a window or dialog role and its image
 * view a graphic role, returning null for non-widgets and every other class so other factories
 * decide.
 */
#include "platform/qt/Accessibility.h"

#include <QAccessibleWidget>

#include "platform/qt/Form.h"
#include "platform/qt/ImageView.h"

namespace {

// Asked with the name of each class of the object, the most derived first.
QAccessibleInterface* Interface(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (className == QLatin1String(TForm::staticMetaObject.className()))
    return new QAccessibleWidget(
        widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
  if (className == QLatin1String(TImageView::staticMetaObject.className()))
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  // The static initialiser installs the factory on the first call only.
  static const bool installed = [] {
    QAccessible::installFactory(Interface);
    return true;
  }();
  static_cast<void>(installed);
}
