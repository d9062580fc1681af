// The yardstick for start-up: a bare Qt Widgets program with one label,
// started the same way as the program and timed to its window on the screen.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label("label");
  label.setWindowTitle("label-baseline");
  label.show();
  return application.exec();
}
