// "Make Screensaver…": the pictures of the show (projects and plain pictures, in an order the
// author arranges), the product's name, publisher and web site, how the show runs (duration,
// transition, order, size, speed), its music, and its configuration windows (the standard
// ones or the author's form definition file). Make builds the screensaver with the same
// code as `cvtool pack`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QThreadPool>
#include <QStringList>

#include "shell/PackScreensaver.h"
#include "water/WaterSurface.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace cv::studio {

class MakeScreensaverDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MakeScreensaverDialog(QWidget* parent = nullptr);
  ~MakeScreensaverDialog() override;
  // Pictures of the list still being made on the worker threads (each entry shows a
  // placeholder until then).
  int IconsPending() const { return iconsPending_; }

  // The show's pictures in order (paths).
  QStringList Pictures() const;
  void SetPictures(const QStringList& paths);
  void AddPictures(const QStringList& paths);
  // Adds what a folder offers (its pictures and projects, its music) as `cvtool pack
  // --from-folder` does, and takes its name as the product name when none is set yet.
  void AddFolder(const QString& folder);
  QStringList MusicFiles() const;
  void SetMusicFiles(const QStringList& paths);

  void SetProductName(const QString& name);
  void SetSpeed(int percent);
  // The water quality of the screensaver (smooth unless set).
  void SetWaterQuality(WaterQuality quality);
  // The file Make writes. Named after the product ("NAME.scr"), it follows the Name field as
  // the author renames the product, until the author edits or chooses the file themselves.
  void SetOutput(const QString& path);
  // The author's form definition file; empty: the standard windows.
  void SetFormFile(const QString& path);
  // The engine Make copies, named by the author (used as it is, a sanitizer build too).
  void SetEngine(const std::string& engine) { engine_ = engine; }
  // The engine Make copies when none is named (FindEngine() otherwise); a sanitizer build
  // is refused.
  void SetDefaultEngine(const std::string& engine) { defaultEngine_ = engine; }

  // What Make would build, from the fields as they are. The settings start from those of a
  // slideshow of the pictures; the water sounds the projects name travel along when they
  // lie beside the project.
  PackRequest Request() const;
  // One line for each sound the last Request carries or misses, saying where it came from.
  const std::vector<std::string>& SoundLines() const { return soundLines_; }
  // Builds the screensaver on a worker thread while the window keeps answering; a progress
  // bar with Cancel appears when that takes longer than a moment. Shows the error and returns
  // false when it cannot; returns false without a word when the author cancelled (nothing is
  // left at the output path then).
  bool Make();
  // What Make builds with: PackScreensaver, unless a test holds the pack up.
  using Packer = std::function<void(const PackRequest&, const PackProgress&)>;
  void SetPacker(Packer packer) { packer_ = std::move(packer); }

 protected:
  void accept() override;
  // While a pack runs, the dialog's Cancel and Escape stop it.
  void reject() override;

 private:
  void UpdateButtons();
  void SetIcon(const QString& path, const QImage& image);
  void ChooseOutput();
  void ChooseForm();

  std::string engine_;
  std::string defaultEngine_;
  Packer packer_ = [](const PackRequest& request, const PackProgress& progress) { PackScreensaver(request, progress); };
  QThreadPool iconPool_;
  int iconsPending_ = 0;
  bool outputFollowsName_ = false;
  // Stops the pack under way; empty while none runs. Until the bar shows, the dialog still
  // takes input: a second Make is refused then, and its Cancel stops the pack.
  std::function<void()> stopPack_;
  // Where each sound of the last request came from, one line each.
  mutable std::vector<std::string> soundLines_;
  QListWidget* pictures_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QLineEdit* productName_ = nullptr;
  QLineEdit* publisher_ = nullptr;
  QLineEdit* website_ = nullptr;
  QSpinBox* duration_ = nullptr;
  QCheckBox* transition_ = nullptr;
  QComboBox* order_ = nullptr;
  QComboBox* size_ = nullptr;
  QComboBox* speed_ = nullptr;
  QComboBox* water_ = nullptr;
  QListWidget* music_ = nullptr;
  QPushButton* removeMusic_ = nullptr;
  QRadioButton* standardForms_ = nullptr;
  QRadioButton* ownForms_ = nullptr;
  QLineEdit* formFile_ = nullptr;
  QLineEdit* output_ = nullptr;
  QPushButton* make_ = nullptr;
};

}  // namespace cv::studio
