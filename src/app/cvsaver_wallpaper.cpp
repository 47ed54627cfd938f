// The live wallpaper on a Wayland session: the layer-shell client's background surfaces, one
// show per output made from the wallpaper's setup, the water held still while the machine saves
// power. X11 sessions take saver/WallpaperMode (RunWallpaperMode in cvsaver_modes.cpp).
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "app/Messages.h"
#include "app/Modes.h"
#include "app/RunContext.h"
#include "platform/FpsMeter.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"
#include "saver/PowerWatcher.h"
#include "saver/SaverWindow.h"
#include "saver/WallpaperMode.h"
#include "show/ScreenBarrier.h"
#include "show/ShowController.h"
#ifdef CV_HAVE_WAYLAND
#include "wayland/LayerShellWallpaper.h"
#endif

namespace cvapp {

#ifdef CV_HAVE_WAYLAND
namespace {

// The outputs' shows tell nothing but their failures.
class OutputListener : public cv::ShowListener {
  void FirstPictureFailed(const std::string& message) override { PrintError(message); }
  void PictureSkipped(const std::string& file, const std::string& reason) override {
    PrintNote("skipping " + cv::FileNamePart(file) + ": " + reason);
  }
};

}  // namespace

int RunWaylandWallpaper(RunContext& run, const cv::WallpaperOptions& options) {
  if (options.Root) {
    PrintError("--root draws on the root window of X11; a Wayland session has none");
    return 1;
  }
  // No window of the toolkit's: the surfaces are the client's own; the loop runs the
  // connection, the steps, the power watcher and the signals.
  int argc = 1;
  char name[] = "cvsaver";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  if (!cv::PrepareWallpaperProject(run.Project, run.ForSaver())) return 1;

  std::mt19937 rng(static_cast<uint32_t>(std::time(nullptr)) ^ cv::GetTickCount());
  const uint32_t seed = rng();
  cv::ScreenBarrier barrier;
  OutputListener listener;
  cv::LayerShellWallpaper::Options wayland;
  // 0, unpaced: one frame for each of the compositor's frame callbacks.
  wayland.MaxFps = options.MaxFps;
  cv::LayerShellWallpaper wallpaper(wayland, [&](const cv::OutputInfo& output, cv::Presenter& presenter) {
    cv::ShowSetup setup =
        cv::WallpaperSetup(run.Project, options, seed, output.Width, output.Height, 0, true);
    // The outputs' numbers count from 0 as the barrier's screens do: one join per output.
    setup.ChangeTogether = barrier.Join();
    return std::make_unique<cv::ShowController>(std::move(setup), &cv::GetTickCount, presenter, listener);
  });
  wallpaper.SetOutputGone([&](const cv::OutputInfo& output) { barrier.Leave(output.Id); });
  int code = 0;
  wallpaper.SetEndedHandler([&] {
    PrintError(wallpaper.EndedMessage());
    code = 1;
    app.exit(1);
  });
  try {
    wallpaper.Connect();
  } catch (const std::exception& e) {
    PrintError(e.what());
    return 1;
  }

  std::unique_ptr<cv::PowerWatcher> power;
  if (!options.AnimateOnBattery) {
    power = std::make_unique<cv::PowerWatcher>();
    wallpaper.SetStill(power->SavingPower());
    QObject::connect(power.get(), &cv::PowerWatcher::Changed, &app,
                     [&] { wallpaper.SetStill(power->SavingPower()); });
  }
  // A termination signal ends the loop; the caller removes the extracted files.
  std::unique_ptr<QSocketNotifier> terminate;
  if (const int fd = cv::InstallTerminationPipe(); fd >= 0) {
    terminate = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(terminate.get(), &QSocketNotifier::activated, &app, [&app] {
      if (cv::DrainTerminationPipe() != 0) app.quit();
    });
  }
  // --fps: the frames committed on every output, once a second.
  QTimer report;
  int64_t lastFrames = 0;
  int64_t lastCpu = cv::ProcessCpuMicros();
  if (run.ShowFps) {
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
      const int64_t frames = wallpaper.FramesCommitted(), cpu = cv::ProcessCpuMicros();
      std::fprintf(stderr, "fps=%lld cpu=%lld\n", static_cast<long long>(frames - lastFrames),
                   static_cast<long long>((cpu - lastCpu + 5000) / 10000));
      std::fflush(stderr);
      lastFrames = frames;
      lastCpu = cpu;
    });
    report.start(1000);
  }
  wallpaper.Start();
  app.exec();
  return code;
}
#endif

}  // namespace cvapp
