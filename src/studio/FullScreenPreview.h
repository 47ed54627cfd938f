// The full-screen preview: the project as the screensaver shows it, run by the engine itself
// (`cvsaver --package PACKAGE /S`) on a package of this one project in a temporary folder,
// so the studio shows exactly the runtime's show without linking the saver's windows.
#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/PackScreensaver.h"
#include "water/WaterSurface.h"

namespace cv::studio {

class StudioDocument;

// The engine (cvsaver) the studio runs and copies into screensavers: the one beside
// cvstudio, else the installed one in ../bin, else the first on PATH; empty when none.
std::string FindEngine();

// The package request of a full-screen preview of doc at the animation speed percent,
// written into folder: the project as it is now (saved there, edits included), its water
// sound when it lies beside the opened file, and settings that keep it on the screen, with
// the water of the given quality.
PackRequest PreviewRequest(const StudioDocument& doc, int32_t speedPercent, const std::string& folder,
                           WaterQuality quality = WaterQuality::Smooth);

class FullScreenPreview : public QObject {
  Q_OBJECT

 public:
  explicit FullScreenPreview(QObject* parent = nullptr);
  ~FullScreenPreview() override;

  // Packs the project and starts the engine. Throws cv::Error when the package cannot be
  // made or no engine is found.
  void Start(const StudioDocument& doc, int32_t speedPercent, WaterQuality quality = WaterQuality::Smooth);
  bool Running() const;
  // The engine to run; empty: FindEngine().
  void SetEngine(const std::string& engine) { engine_ = engine; }

 signals:
  // The show ended (by the mouse or a key, as a screensaver does); the temporary folder is gone.
  void finished(int exitCode);

 private:
  std::string engine_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace cv::studio
