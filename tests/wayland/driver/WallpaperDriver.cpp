// Runs the layer-shell wallpaper on pictures given on the command line, as the wallpaper mode
// does on a Wayland session, for the end-to-end tests and the benchmark:
//
//   wayland_wallpaper_driver [--fps N] [--still] [--duration S] [--transition] FILE...
//   wayland_wallpaper_driver --window RRGGBB     (an opaque window of one colour, SolidWindow.cpp)
//
// FILE: picture projects (.cvp) or plain pictures, shown in that order, each output its own
// fitted show, the changes together. One line on stdout for each output that gets a show
// ("output NAME WIDTHxHEIGHT scale S") and for each that goes ("gone NAME"); SIGUSR1 prints the
// frames committed so far ("frames N"). SIGTERM or SIGINT end it with 0; a connection that ends ends it with 1, as does a failed Connect (its message
// on stderr).
#include <QCoreApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "show/ScreenBarrier.h"
#include "show/ShowController.h"
#include "wayland/LayerShellWallpaper.h"

namespace {

int signalPipe[2] = {-1, -1};
void OnSignal(int sig) {
  const char c = sig == SIGUSR1 ? 'f' : 'q';
  (void)!write(signalPipe[1], &c, 1);
}

struct Quiet : cv::ShowListener {
  void FirstPictureFailed(const std::string& message) override {
    std::fprintf(stderr, "wallpaper: no picture: %s\n", message.c_str());
  }
};

}  // namespace

int RunSolidWindow(uint32_t colour);

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--window")
    return RunSolidWindow(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 16)));
  QCoreApplication app(argc, argv);
  double fps = 30;
  bool still = false;
  int duration = 3;
  bool transition = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fps" && i + 1 < argc) fps = std::atof(argv[++i]);
    else if (a == "--still") still = true;
    else if (a == "--duration" && i + 1 < argc) duration = std::atoi(argv[++i]);
    else if (a == "--transition") transition = true;
    else files.push_back(a);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: wayland_wallpaper_driver [--fps N] [--still] [--duration S] [--transition] FILE...\n");
    return 2;
  }

  cv::ScreenBarrier barrier;
  Quiet listener;
  cv::ShowSetup base;
  base.ShowList = files;
  base.Settings.Duration = duration;
  base.Settings.ShowImageMode = 1;
  base.Settings.Transition = transition;
  base.Settings.Stretch = true;
  base.Settings.Proportional = true;
  base.BackgroundLoads = true;
  base.FrameRate = fps;
  base.Seed = 1;

  cv::LayerShellWallpaper::Options options;
  options.MaxFps = fps;
  cv::LayerShellWallpaper wallpaper(options, [&](const cv::OutputInfo& output, cv::Presenter& presenter) {
    cv::ShowSetup setup = base;
    setup.ScreenWidth = output.Width;
    setup.ScreenHeight = output.Height;
    setup.ChangeTogether = barrier.Join();
    std::printf("output %s %dx%d scale %d\n", output.Name.c_str(), output.Width, output.Height, output.Scale);
    std::fflush(stdout);
    return std::make_unique<cv::ShowController>(std::move(setup), [] { return cv::GetTickCount(); }, presenter,
                                                listener);
  });
  wallpaper.SetOutputGone([&](const cv::OutputInfo& output) {
    barrier.Leave(output.Id);
    std::printf("gone %s\n", output.Name.c_str());
    std::fflush(stdout);
  });
  int code = 0;
  wallpaper.SetEndedHandler([&] {
    std::fprintf(stderr, "wallpaper: %s\n", wallpaper.EndedMessage().c_str());
    code = 1;
    app.exit(1);
  });
  try {
    wallpaper.Connect();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wallpaper: %s\n", e.what());
    return 1;
  }
  wallpaper.SetStill(still);

  if (pipe(signalPipe) != 0) return 1;
  QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
    char c = 0;
    if (read(signalPipe[0], &c, 1) != 1) return;
    if (c != 'f') return app.quit();
    std::printf("frames %lld\n", static_cast<long long>(wallpaper.FramesCommitted()));
    std::fflush(stdout);
  });
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGUSR1, OnSignal);

  wallpaper.Start();
  app.exec();
  std::printf("frames %lld\n", static_cast<long long>(wallpaper.FramesCommitted()));
  return code;
}
