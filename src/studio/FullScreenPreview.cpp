#include "studio/FullScreenPreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "picture/PictureProjectWriter.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "shell/ProjectSounds.h"
#include "studio/StudioDocument.h"

namespace cv::studio {
namespace {

// A preview shows the one picture until the user ends it.
constexpr int32_t kPreviewDuration = 24 * 60 * 60;

// The isFile() test is needed because folders usually carry the execute permission too.
bool IsExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

}  // namespace

std::string FindEngine() {
  const QString folder = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {folder + "/cvsaver", folder + "/../bin/cvsaver"}) {
    if (IsExecutableFile(candidate)) return QDir::cleanPath(candidate).toStdString();
  }
  return QStandardPaths::findExecutable("cvsaver").toStdString();
}

PackRequest PreviewRequest(const StudioDocument& doc, int32_t speedPercent, const std::string& folder,
                           WaterQuality quality) {
  const std::string project = folder + "/preview.cvp";
  WriteCvpFile(project, doc.Content());
  PackRequest request;
  request.pictures = {project};
  // Where the author picked it, else beside the file that was opened; the runtime looks it
  // up by the file name part of the stored name.
  const std::string sound = FindWaterSound(doc.SourcePath(), doc.Fields().SoundFile);
  if (!sound.empty()) request.extras.push_back(sound);
  ProductSettings settings;
  settings.ProductName = "cvstudio preview";
  settings.Stretch = true;
  settings.Proportional = true;
  settings.Duration = kPreviewDuration;
  settings.Transition = false;
  settings.Random = false;
  settings.Music = false;
  settings.Sound = true;
  settings.Speed = speedPercent;
  settings.WaterQuality = static_cast<int32_t>(quality);
  request.settingsText = SettingsText(settings);
  request.output = folder + "/preview.package";
  request.packageOnly = true;
  return request;
}

FullScreenPreview::FullScreenPreview(QObject* parent) : QObject(parent) {}

FullScreenPreview::~FullScreenPreview() {
  // The engine's end during the wait below reports to no one: whoever listens to finished may
  // be half gone already (a window destroying its children).
  if (process_) process_->disconnect(this);
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(3000);
  }
}

bool FullScreenPreview::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

void FullScreenPreview::Start(const StudioDocument& doc, int32_t speedPercent, WaterQuality quality) {
  if (Running()) return;
  const std::string engine = engine_.empty() ? FindEngine() : engine_;
  if (engine.empty()) throw Error(CV_TR_NOOP("Error", "The screensaver engine cvsaver was not found beside cvstudio or on the PATH."));
  auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/cvstudio-preview-XXXXXX");
  if (!folder->isValid()) throw UnableToWrite(QDir::tempPath().toStdString());
  const PackRequest request = PreviewRequest(doc, speedPercent, folder->path().toStdString(), quality);
  PackScreensaver(request);

  process_ = std::make_unique<QProcess>();
  process_->setProgram(QString::fromStdString(engine));
  process_->setArguments({"--package", QString::fromStdString(request.output), "/S"});
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  folder_ = std::move(folder);
  connect(process_.get(), &QProcess::finished, this, [this](int exitCode) {
    // The engine removed its work folder; the package and project go with ours.
    folder_.reset();
    emit finished(exitCode);
  });
  connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    folder_.reset();
    emit finished(-1);
  });
  process_->start();
}

}  // namespace cv::studio
