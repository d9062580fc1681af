// A save that waits, in the running message loop: offscreen, and on Xvfb
// with openbox (run by check-displays.sh).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/ui/ProgramFixture.h"

namespace {

// Counts the paint events a widget gets.
class TPaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Bytes waiting to be read from fd.
int Waiting(int fd) {
  int n = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace

// Save to a FIFO whose reader never reads: while the save waits the picture
// window repaints, and closing it ends the message loop within a second,
// the save abandoned, no box shown and nothing but the FIFO in its folder.
// Should the windows freeze instead, the reader goes after 10 s and the
// picture window is closed after 20 s, so that the test ends and fails.
TEST_F(ProgramTest, ASaveThatWaitsLeavesTheWindowsRepaintingUntilThePictureWindowCloses) {
  Application->ShowMainForm();
  ASSERT_TRUE(ErrorBoxes([] { frmDialog->btnDraw->click(); }).empty());
  QTemporaryDir dir;
  const QString fifo = dir.filePath("f");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::atomic<int> reader{::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK)};
  ASSERT_GE(reader.load(), 0);
  std::promise<void> over;
  std::thread watchdog([&reader, done = over.get_future()] {
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
      ::close(reader.exchange(-1));
  });

  TPaintCount painted;
  frmMain->Image->installEventFilter(&painted);
  QStringList boxes;
  bool stalled = false;
  int paintsWhileWaiting = -1, waiting = 0;
  QElapsedTimer all, sinceClose, sameSince;
  sameSince.start();
  all.start();
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialog->selectFile(fifo);
        static_cast<QDialog*>(dialog)->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        box->button(QMessageBox::Ok)->click();
      }
      return;
    }
    if (sinceClose.isValid()) return;
    // Stalled: the FIFO holds bytes that stay as they are for 200 ms (a
    // pipe may hold no more than a page where the user has many).
    if (const int now = Waiting(reader.load()); now != waiting) {
      waiting = now;
      sameSince.start();
    }
    if (!stalled && waiting > 0 && sameSince.elapsed() > 200) {
      stalled = true;
      painted.paints = 0;
      frmMain->Image->update();
    } else if ((stalled && painted.paints > 0) || all.elapsed() > 20000) {
      paintsWhileWaiting = painted.paints;
      sinceClose.start();
      frmMain->close();
    }
  });
  watch.start();
  QTimer::singleShot(0, [] { frmDialog->btnSave->click(); });
  Application->exec();
  const qint64 afterClose = sinceClose.isValid() ? sinceClose.elapsed() : -1;
  watch.stop();
  frmMain->Image->removeEventFilter(&painted);
  over.set_value();
  watchdog.join();
  if (const int fd = reader.exchange(-1); fd >= 0) ::close(fd);

  EXPECT_TRUE(stalled);
  EXPECT_GT(paintsWhileWaiting, 0);
  EXPECT_GE(afterClose, 0);
  EXPECT_LT(afterClose, 1000);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
  EXPECT_EQ(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"f"});
}
