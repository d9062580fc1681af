/*
 * Runs a Qt save dialog with a preview pane. Execute builds the dialog from Filters, FilterIndex
 * and FileName, adds a TPicturePreview to the dialog's grid layout and feeds it each current file.
 * On confirmation it writes the chosen file and filter back. QtFilters makes the filter texts that
 * Execute also uses to map the selected filter back to its index.
 */
#include "platform/qt/SavePictureDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/qt/Form.h"

namespace {
constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 120;
}  // namespace

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
  setObjectName("preview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 0, 0);
  picture_ = new QLabel(this);
  picture_->setObjectName("previewPicture");
  picture_->setFixedSize(kPreviewWidth, kPreviewHeight);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  size_ = new QLabel(this);
  size_->setObjectName("previewSize");
  size_->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture_);
  layout->addWidget(size_);
  layout->addStretch();
}

void TPicturePreview::ShowFile(const QString& path) {
  QImageReader reader(path);
  // Only a regular file is read; a directory or a missing path gives a null image, which clears
  // both labels.
  const QImage image = QFileInfo(path).isFile() ? reader.read() : QImage();
  if (image.isNull()) {
    picture_->clear();
    size_->clear();
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // Scaled down only when larger than the box less 4 pixels in either direction, keeping the
  // aspect; a 312x232 picture becomes 156x116, and smaller pictures keep their size.
  if (pixmap.width() > picture_->width() - 4 || pixmap.height() > picture_->height() - 4)
    pixmap = pixmap.scaled(picture_->size() - QSize(4, 4), Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
  picture_->setPixmap(pixmap);
  // The size shown is the file's full size, not the scaled one.
  size_->setText(QStringLiteral("(%1 x %2)").arg(image.width()).arg(image.height()));
}

TSavePictureDialog::TSavePictureDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList TSavePictureDialog::QtFilters() const {
  // The description is shown as it stands; Qt takes the patterns from the
  // last parentheses, separated by spaces.
  QStringList list;
  for (const Filter& f : Filters)
    list << f.description + " (" + QString(f.patterns).replace(u';', u' ') + ")";
  return list;
}

bool TSavePictureDialog::Execute() {
  QFileDialog dialog(owner_);
  // The preview goes into the widget dialog's layout, so the widget dialog is used.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // No suffix is added to a name typed without one.
  dialog.setDefaultSuffix(QString());
  const QStringList filters = QtFilters();
  dialog.setNameFilters(filters);
  // An index out of range leaves the dialog's own choice of filter.
  if (FilterIndex >= 1 && FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);

  auto* preview = new TPicturePreview(&dialog);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  connect(&dialog, &QFileDialog::currentChanged, preview, &TPicturePreview::ShowFile);
  // The remembered file is the current one until another is picked.
  if (!FileName.isEmpty()) preview->ShowFile(FileName);

  PrepareApplicationDialog(&dialog, true);
  // An accepted dialog with no selected file counts as cancelled, so FileName and FilterIndex stay
  // unchanged.
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // Runs whether the dialog was confirmed or cancelled.
  GiveActivationBack(owner_);
  if (!confirmed) return false;
  FileName = dialog.selectedFiles().constFirst();
  // Qt names the selected filter by its shown text or by its whole entry.
  const QString selected = dialog.selectedNameFilter();
  // With no match FilterIndex keeps its old value; with duplicate filters the last match wins.
  for (std::size_t i = 0; i < Filters.size(); ++i)
    if (selected == filters[int(i)] || selected == Filters[i].description) FilterIndex = int(i) + 1;
  return true;
}

std::string TSavePictureDialog::FileNameBytes() const {
  // encodeName gives the name in the local 8-bit file-system encoding.
  return QFile::encodeName(FileName).toStdString();
}
