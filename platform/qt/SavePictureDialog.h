#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QLabel;

// A save-file dialog with a preview of the selected picture file. It keeps
// the chosen name and filter across uses; a cancelled run changes neither.
class TSavePictureDialog : public QObject {
  Q_OBJECT
 public:
  struct Filter {
    QString description;
    QString patterns;  // separated by ";"
  };

  explicit TSavePictureDialog(QWidget* owner);

  std::vector<Filter> Filters;
  int FilterIndex = 1;  // 1-based
  QString FileName;

  // Runs the dialog modally; true when the user confirmed a name.
  bool Execute();

  // The file name as the platform layer takes it.
  std::string FileNameBytes() const;

 private:
  QStringList QtFilters() const;

  QWidget* owner_;
};

// The pane beside the file list that shows the current picture file scaled
// into its box, and its size.
class TPicturePreview : public QWidget {
  Q_OBJECT
 public:
  explicit TPicturePreview(QWidget* parent);
  void ShowFile(const QString& path);

 private:
  QLabel* picture_;
  QLabel* size_;
};
