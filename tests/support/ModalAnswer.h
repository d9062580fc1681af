#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs trigger; every modal window that opens meanwhile is handed to onModal,
// which must close it. Returns how many opened.
inline int WithModal(const std::function<void()>& trigger,
                     const std::function<void(QWidget*)>& onModal) {
  int opened = 0;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++opened;
      onModal(modal);
    }
  });
  poll.start();
  trigger();
  poll.stop();
  return opened;
}
