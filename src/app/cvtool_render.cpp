// cvtool render: runs the water renderer on a picture project as the slideshow does and
// writes the displayed frames as BMP files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cvtool.h"
#include "image/BmpCodec.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "water/PictureFitting.h"
#include "water/WaterSurface.h"

namespace {

constexpr cv::OptionRow kRows[] = {
    {"--frames", "N", "number of frames after the first (0 or more)"},
    {"--out", "DIR", "output folder, created when missing"},
    {"--size", "WxH", "fit the project to W x H pixels"},
    {"--proportional", "", "keep the picture's aspect ratio when fitting"},
    {"--speed", "P", "animation speed in percent [100]"},
    {"--seed", "S", "fixed seed of the random generator (jitter, rain, snow) [the clock]"},
    {"--water", "Q", "rendering quality of the water: classic or smooth [classic]"},
};

const std::string kUsage =
    "usage: cvtool render FILE.cvp --frames N --out DIR [--size WxH] [--proportional]\n"
    "                     [--speed P] [--seed S] [--water classic|smooth]\n"
    "\n"
    "Loads the picture project, sets its speed, fits it to WxH when --size is given (keeping\n"
    "its aspect ratio with --proportional), attaches it to the renderer, resets it and switches\n"
    "the weather on for snow or rain, as the slideshow does. Writes DIR/frame-0000.bmp, the\n"
    "frame right after the reset, and one file per following frame up to frame-N: the frame\n"
    "the screen shows (with the rain or snow when the project has weather), as 24-bit BMP.\n" +
    cv::FormatOptionRows(kRows, 19);

// Reads a whole decimal number from lo to hi, both included, or throws an error that begins with
// what. The check on end refuses trailing text such as "12x". Empty text needs its own test, since
// strtoll would return 0 for it with end on the terminator.
int64_t ParseNumber(const std::string& text, const std::string& what, int64_t lo, int64_t hi) {
  // strtoll leaves errno alone on success, so an older error has to be cleared. On overflow it
  // returns the nearest limit, which would pass the range of --seed if errno were not tested.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || errno != 0 || v < lo || v > hi)
    throw cv::Error(what + ": not a number in " + std::to_string(lo) + ".." + std::to_string(hi) +
                                ": '" + text + "'");
  return v;
}

// frame-0000.bmp, the frame right after the start, then one file per following frame.
void WriteFrames(cv::WaterSurface& renderer, const std::string& out, int64_t frames) {
  std::filesystem::create_directories(out);
  // The bound is included: 3 frames write frame-0000 to frame-0003, four files, and 0 writes just
  // the first.
  for (int64_t n = 0; n <= frames; ++n) {
    // Start has already prepared frame 0, so the water moves on only from the second file.
    if (n > 0) renderer.NextFrame();
    char name[32];
    // Four digits are a minimum: frame 10000 becomes frame-10000.bmp, and the largest number
    // --frames accepts, 1000000, still fits the buffer.
    std::snprintf(name, sizeof name, "frame-%04lld.bmp", static_cast<long long>(n));
    cv::SaveBmpFile((std::filesystem::path(out) / name).string(), renderer.DisplayFrame(), 24);
  }
}

// Parses and checks the whole command line before it loads the project or creates the output
// folder, so a bad option leaves nothing on disk.
int Render(const std::vector<std::string>& args) {
  std::string file, out;
  std::optional<int64_t> frames, seed;
  int width = 0, height = 0;
  bool fit = false, proportional = false;
  int32_t speed = 100;
  // Classic unless --water says otherwise, whereas pack gives a new screensaver smooth water by
  // default.
  cv::WaterQuality quality = cv::WaterQuality::Classic;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage.c_str(), stdout);
      return 0;
    }
    auto value = [&]() -> const std::string& {
      // Moves i onto the value, so the loop does not read it as an option, while a still refers to
      // the option itself. A value may start with a dash, as in --speed -50.
      if (i + 1 >= args.size()) throw cv::Error(a + " needs a value\n" + kUsage);
      return args[++i];
    };
    if (a == "--frames") {
      frames = ParseNumber(value(), a, 0, 1000000);
    } else if (a == "--out") {
      out = value();
    } else if (a == "--size") {
      const std::string& v = value();
      // Split at the first x: "640x480" gives 640 and 480. "640x480x2" leaves "480x2" for the
      // height, which ParseNumber refuses, as it does an empty side.
      const size_t x = v.find_first_of("xX");
      if (x == std::string::npos) throw cv::Error("--size: expected WxH: '" + v + "'");
      width = static_cast<int>(ParseNumber(v.substr(0, x), "--size width", 1, 16384));
      height = static_cast<int>(ParseNumber(v.substr(x + 1), "--size height", 1, 16384));
      fit = true;
    } else if (a == "--proportional") {
      proportional = true;
    } else if (a == "--speed") {
      speed = static_cast<int32_t>(ParseNumber(value(), a, INT32_MIN, INT32_MAX));
    } else if (a == "--seed") {
      seed = ParseNumber(value(), a, 0, INT64_MAX);
    } else if (a == "--water") {
      const std::string& v = value();
      if (v != "classic" && v != "smooth") throw cv::Error("--water: expected classic or smooth: '" + v + "'");
      quality = v == "smooth" ? cv::WaterQuality::Smooth : cv::WaterQuality::Classic;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      // Only the first bare argument is taken as the project; a second one ends in the error
      // below.
      file = a;
    } else {
      throw cv::Error("unexpected argument '" + a + "'\n" + kUsage);
    }
  }
  if (file.empty()) throw cv::Error(std::string("missing FILE.cvp\n") + kUsage);
  // An optional tells a missing --frames from --frames 0, which is valid.
  if (!frames) throw cv::Error(std::string("missing --frames\n") + kUsage);
  if (out.empty()) throw cv::Error(std::string("missing --out\n") + kUsage);

  cv::PictureProject project;
  project.Load(file);
  project.SetSpeed(speed);
  // Fitted as the show fits it for this quality.
  if (fit) cv::FitProject(proportional, project, width, height, true, nullptr, quality);
  const std::unique_ptr<cv::WaterSurface> renderer = cv::MakeWater(quality);
  // Set before Start, so the first frame is already made under the chosen seed.
  if (seed) renderer->SetSeed(static_cast<uint64_t>(*seed));
  renderer->Start(project);
  WriteFrames(*renderer, out, *frames);
  return 0;
}

}  // namespace

CVTOOL_COMMAND("render", "write the animation frames of a picture project as BMP files", Render);
