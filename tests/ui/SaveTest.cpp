/*
 * Tests the Save button. A test draws through btnDraw when it needs a picture, then clicks Save
 * under WithModal. The handler passes the file dialog to the test's lambda and records and answers
 * any message box. Files go into a QTemporaryDir owned by the fixture, and Files() lists it with
 * hidden entries included. The tests cover the dialog's filters and options, writing and
 * overwriting, the remembered name and filter, the preview, and reports for files that cannot be
 * created and writes that fail.
 */
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "platform/BmpFile.h"
#include "platform/FileWriter.h"
#include "tests/support/FailingWrite.h"
#include "tests/ui/ProgramFixture.h"

namespace {

// The type list the dialog must show, in this order; the dialog test expects index 1 to be
// current.
const QStringList kFilterTexts = {"すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)", "ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)",
                                  "ｱｲｺﾝ (*.ico)", "ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)", "ﾒﾀﾌｧｲﾙ (*.wmf)"};

// Gives an empty array when the file cannot be opened, so a missing file never equals any
// non-empty expected contents.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failing ASSERT here returns only from this helper; the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The shown texts of the filter list, in order.
QStringList ShownFilters(QFileDialog* dialog) {
  QStringList texts;
  // If no combo with this object name exists, the list stays empty and the comparison fails
  // instead of crashing.
  if (auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo"))
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// Makes a file the current one in the dialog's list, as a click would.
void PickInList(QFileDialog* dialog, const QString& path) {
  auto* list = dialog->findChild<QListView*>("listView");
  ASSERT_NE(list, nullptr);
  auto* model = qobject_cast<QFileSystemModel*>(list->model());
  ASSERT_NE(model, nullptr);
  // QFileSystemModel fills in its entries asynchronously, so this waits up to 5 seconds for the
  // path to get a valid index.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(path).isValid(); }, 5000));
  list->setCurrentIndex(model->index(path));
}

}  // namespace

class SaveTest : public ProgramTest {
 protected:
  void Draw() {
    // A box here means the drawing failed; the ASSERT ends only Draw, not the test.
    ASSERT_TRUE(ErrorBoxes([] { frmDialog->btnDraw->click(); }).empty());
  }

  // Clicks Save; act gets the open file dialog and must accept or reject it.
  // Returns the error boxes that followed.
  std::vector<ShownBox> Save(const std::function<void(QFileDialog*)>& act) {
    std::vector<ShownBox> boxes;
    int dialogs = 0;
    WithModal([] { frmDialog->btnSave->click(); },
              [&](QWidget* modal) {
                if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                  // Counts file dialogs so that each Save click can be checked to open exactly
                  // one.
                  ++dialogs;
                  act(dialog);
                } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                  boxes.push_back(
                      {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), true});
                  box->button(QMessageBox::Ok)->click();
                }
              });
    EXPECT_EQ(dialogs, 1);
    return boxes;
  }
  std::vector<ShownBox> SaveAs(const QString& path) {
    return Save([&](QFileDialog* d) {
      d->selectFile(path);
      static_cast<QDialog*>(d)->accept();  // as the Save button does
    });
  }
  // Hidden entries are included, so a leftover temporary file that starts with a dot would show
  // up.
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
  QString In(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

TEST_F(SaveTest, TheDialogOffersTheFiveFiltersWithTheSecondSelectedAndNoName) {
  Save([](QFileDialog* d) {
    EXPECT_EQ(ShownFilters(d), kFilterTexts);
    EXPECT_EQ(ShownFilters(d).indexOf(d->findChild<QComboBox*>("fileTypeCombo")->currentText()), 1);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(d->defaultSuffix().isEmpty());
    EXPECT_TRUE(d->findChild<QLineEdit*>("fileNameEdit")->text().isEmpty());
    EXPECT_NE(d->findChild<QWidget*>("preview"), nullptr);
    EXPECT_EQ(d->windowTitle(), "名前を付けて保存");  // Qt's own texts in Japanese
    d->reject();
  });
}

TEST_F(SaveTest, BeforeTheFirstDrawingNothingIsWrittenOrReported) {
  EXPECT_TRUE(SaveAs(In("warp.bmp")).empty());
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(SaveTest, WritesTheBmpUnderExactlyTheChosenNameAndReplacesAnyFile) {
  Draw();
  const std::vector<std::uint8_t> bmp = EncodeBmp(*frmMain->Image->Picture().Bitmap());
  const QByteArray expected(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
  ASSERT_EQ(expected.left(2), "BM");
  WriteAll(In("old.bmp"), "old contents");
  // Gives the existing file mode 0640 so the test can check afterwards that replacing the file
  // keeps its permission bits.
  ASSERT_EQ(::chmod(QFile::encodeName(In("old.bmp")).constData(), 0640), 0);

  QStringList written;
  // The same BMP bytes are expected under every name, with or without an extension and whatever
  // the extension is; "old.bmp" is replaced but must not be listed twice.
  for (const QString name : {"warp.bmp", "warp", "warp.ico", "warp.emf", "warp.wmf", "old.bmp"}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(SaveAs(In(name)).empty());
    EXPECT_EQ(ReadAll(In(name)), expected);
    if (!written.contains(name)) written << name;
  }
  written.sort();
  EXPECT_EQ(Files(), written);  // no other name, no temporary file left
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(In("old.bmp")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Every save writes the current pixels.
  Draw();
  EXPECT_TRUE(SaveAs(In("warp")).empty());
  // The second Draw changed the pixels, so the bytes now written to "warp" differ from the first
  // ones.
  EXPECT_NE(ReadAll(In("warp")), expected);
}

TEST_F(SaveTest, RemembersNameAndFilterAfterASaveAndNothingAfterACancel) {
  Draw();
  const QString name = In("first.bmp");
  Save([&](QFileDialog* d) {
    // Picks filter index 3 and a name, then accepts. The two later openings must show both of
    // them, even after a cancel that chose filter 2 and another name.
    d->selectNameFilter(d->nameFilters()[3]);
    d->selectFile(name);
    static_cast<QDialog*>(d)->accept();
  });
  const auto expectRemembered = [&](QFileDialog* d) {
    EXPECT_EQ(d->findChild<QComboBox*>("fileTypeCombo")->currentIndex(), 3);
    EXPECT_EQ(d->selectedFiles(), QStringList{name});
    // The remembered file is previewed before anything is clicked.
    EXPECT_FALSE(d->findChild<QLabel*>("previewPicture")->pixmap().isNull());
    EXPECT_EQ(d->findChild<QLabel*>("previewSize")->text(), "(640 x 400)");
  };
  Save([&](QFileDialog* d) {
    expectRemembered(d);
    d->selectNameFilter(d->nameFilters()[2]);
    d->selectFile(In("second.bmp"));
    d->reject();
  });
  Save([&](QFileDialog* d) {
    expectRemembered(d);
    d->reject();
  });
  EXPECT_EQ(Files(), QStringList{"first.bmp"});
}

TEST_F(SaveTest, ThePreviewShowsTheSelectedPictureFile) {
  Draw();
  ASSERT_TRUE(SaveAs(In("shown.bmp")).empty());
  // A file with a picture extension but no picture in it; choosing it must empty the preview.
  WriteAll(In("text.bmp"), "no picture");
  Save([&](QFileDialog* d) {
    auto* picture = d->findChild<QLabel*>("previewPicture");
    auto* size = d->findChild<QLabel*>("previewSize");
    ASSERT_NE(picture, nullptr);
    PickInList(d, In("shown.bmp"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->pixmap().isNull(); }, 5000));
    // The preview is scaled to fit its label, while the size text gives the picture's own 640 x
    // 400.
    EXPECT_LE(picture->pixmap().width(), picture->width());
    EXPECT_EQ(size->text(), "(640 x 400)");
    PickInList(d, In("text.bmp"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->pixmap().isNull(); }, 5000));
    d->reject();
  });
}

TEST_F(SaveTest, AFileThatCannotBeCreatedIsReportedAndLeavesTheOldFile) {
  Draw();
  WriteAll(In("old.bmp"), "old contents");
  // Typed into the dialog, in its folder: a folder that does not exist, and
  // a file taken for a folder.
  for (const char* typed : {"missing/warp.bmp", "old.bmp/warp.bmp"}) {
    SCOPED_TRACE(typed);
    const std::vector<ShownBox> boxes = Save([&](QFileDialog* d) {
      // The typed names are relative, so the folder is set first. The name stored afterwards is
      // the full path, and the report quotes that path.
      d->setDirectory(dir_.path());
      d->selectFile(typed);
      static_cast<QDialog*>(d)->accept();
    });
    const QString name = frmDialog->SavePictureDialog->FileName;
    EXPECT_EQ(name, In(typed));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ファイル " + name + " を作成できません.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, "ui_tests");
  }
  // Neither failed attempt touched the existing file or created anything else.
  EXPECT_EQ(ReadAll(In("old.bmp")), "old contents");
  EXPECT_EQ(Files(), QStringList{"old.bmp"});
}

TEST_F(SaveTest, AFailingWriteIsReportedAndLeavesTheOldFileAsItWas) {
  Draw();
  WriteAll(In("old.bmp"), "old contents");
  for (const std::size_t before : {std::size_t(0), std::size_t(1000)}) {
    SCOPED_TRACE(before);
    // For the loop body, writes fail with ENOSPC after 0 bytes and then after 1000 bytes. Both
    // cases must report the error and keep the old file and folder exactly as they were.
    const TScopedWriteFunction failing(FailAfter(before, ENOSPC));
    const std::vector<ShownBox> boxes = SaveAs(In("old.bmp"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ストリームへの書き込みエラー.");
    EXPECT_EQ(ReadAll(In("old.bmp")), "old contents");
    EXPECT_EQ(Files(), QStringList{"old.bmp"});
  }
}
