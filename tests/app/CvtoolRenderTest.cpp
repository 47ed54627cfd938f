// cvtool render, run as a program, against the renderer driven in this process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "picture/PictureProjectWriter.h"
#include "water/PictureFitting.h"
#include "water/SmoothWater.h"
#include "water/WaterRenderer.h"

namespace {

// Checks the frames cvtool render writes as BMP files against frames drawn in this process from
// the same project. MakeProject writes a scene with moving water and rain, the test loads it,
// gives its own renderer the settings passed on the command line, and ReadBmp decodes each file
// for a pixel comparison. The two runs agree only if seed, speed and size match and both advance
// frame by frame from frame 0. A last test covers the error messages and the help text.
std::string Cvtool() { return (cvtest::BinaryDir() / "src" / "app" / "cvtool").string(); }

// A 48 x 36 project: the lower half water in two layers with jitter, under rain.
std::string MakeProject(const cvtest::TempDir& dir) {
  cv::Bitmap32 pic(48, 36), mask(48, 36, 0);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 48; ++x) {
      // x * 5 reaches 235 and y * 7 reaches 245, so both fit a byte; x * y reaches 1645 and is
      // masked to its low 8 bits. The uneven colours make shifted pixels visible in a comparison.
      pic.SetPixel(x, y, cv::Rgb(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 7), static_cast<uint8_t>((x * y) & 255)));
      if (y >= 18) mask.SetPixel(x, y, cv::RegionPixelOf(x < 24 ? 1 : 2));
    }
  std::array<cv::WaveParams, 4> waves{};
  // Fills the first two of four waves, with amplitudes 3 and 4 so that the two water layers
  // differ; the other two stay zero.
  for (int L = 0; L < 2; ++L) {
    waves[L].Amplitude = 3 + L;
    waves[L].Cycles = 5;
    waves[L].PhaseStep = 20;
    waves[L].Forward = 1;
    waves[L].Horizontal = 1;
    waves[L].Vertical = 1;
    waves[L].CycleDegrees = 360;
    waves[L].Jitter = 2;
  }
  const std::string path = dir.file("scene.cvp");
  cv::WriteCvpFile(path, cv::MakeCvpContent(pic, mask, waves, {cv::kWeatherRain, 40, 12, 70, 10, 0}));
  return path;
}

// The decoder gets a view of bytes, which therefore has to outlive the call.
cv::Bitmap32 ReadBmp(const std::string& path) {
  const std::string bytes = cvtest::ReadFile(path);
  return cv::DecodeBmp({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(CvtoolRender, FramesMatchTheRenderer) {
  cvtest::TempDir dir;
  const std::string cvp = MakeProject(dir);
  const std::string out = dir.file("frames");
  const cvtest::RunResult r = cvtest::Run({Cvtool(), "render", cvp, "--frames", "4", "--out", out, "--size", "64x40",
                                           "--proportional", "--speed", "70", "--seed", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // Repeats the command's options in process: speed 70, a proportional fit into 64 x 40, and seed
  // 5 set before Start. A change to the arguments above needs the same change here.
  cv::PictureProject project;
  project.Load(cvp);
  project.SetSpeed(70);
  cv::FitProject(true, project, 64, 40);
  ASSERT_EQ(project.Picture.Width(), 53);  // 48 x 36 keeps its aspect: 40 * 4 / 3 = 53.3
  cv::WaterRenderer renderer;
  renderer.SetSeed(5);
  renderer.Start(project);
  ASSERT_TRUE(renderer.WeatherOn()) << "the scene has rain";
  // Frame 0 is the state right after Start, so --frames 4 gives five files, 0000 to 0004, and
  // NextFrame is skipped on the first pass.
  for (int n = 0; n <= 4; ++n) {
    if (n > 0) renderer.NextFrame();
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.bmp", n);
    EXPECT_EQ(ReadBmp(out + name), renderer.DisplayFrame()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/frame-0005.bmp"));
  EXPECT_NE(ReadBmp(out + "/frame-0001.bmp"), ReadBmp(out + "/frame-0002.bmp")) << "the frames must move";
}

// --water smooth draws with the smooth renderer; --water classic is the default's frames.
TEST(CvtoolRender, WaterQualityChoosesTheRenderer) {
  cvtest::TempDir dir;
  const std::string cvp = MakeProject(dir);
  for (const char* water : {"classic", "smooth"}) {
    const cvtest::RunResult r =
        cvtest::Run({Cvtool(), "render", cvp, "--frames", "3", "--out", dir.file(water), "--seed", "7", "--water", water});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Same seed and frame count but no --water, to compare with the classic run.
  ASSERT_EQ(cvtest::Run({Cvtool(), "render", cvp, "--frames", "3", "--out", dir.file("default"), "--seed", "7"}).exitCode, 0);
  cv::PictureProject project;
  project.Load(cvp);
  cv::SmoothWater smooth;
  smooth.SetSeed(7);
  smooth.Start(project);
  for (int n = 0; n <= 3; ++n) {
    if (n > 0) smooth.NextFrame();
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.bmp", n);
    EXPECT_EQ(ReadBmp(dir.file("smooth") + name), smooth.DisplayFrame()) << name;
    EXPECT_EQ(ReadBmp(dir.file("classic") + name), ReadBmp(dir.file("default") + name)) << name;
  }
  // Shows that this scene tells the two renderers apart; if their frames were equal, the checks
  // above could not reveal which one had drawn them.
  EXPECT_NE(ReadBmp(dir.file("classic") + "/frame-0003.bmp"), ReadBmp(dir.file("smooth") + "/frame-0003.bmp"));
}

TEST(CvtoolRender, ErrorsGoToStderrWithExitCode1) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("bad.cvp"), std::string("not a project"));
  struct Case { std::vector<std::string> args; const char* text; };
  // Each case names the same unreadable project. The option cases still expect a message about the
  // option, so a complaint about the file alone does not pass. In 0x5 the width is 0, which is out
  // of range.
  const Case cases[] = {
      {{"render", dir.file("bad.cvp"), "--frames", "1", "--out", dir.file("o")}, "Incorrect Project File!"},
      {{"render", dir.file("bad.cvp"), "--out", dir.file("o")}, "missing --frames"},
      {{"render", dir.file("bad.cvp"), "--frames", "1", "--out", dir.file("o"), "--size", "0x5"}, "--size width"},
      {{"render", dir.file("bad.cvp"), "--frames", "x", "--out", dir.file("o")}, "--frames"},
      {{"render", dir.file("bad.cvp"), "--frames", "1", "--out", dir.file("o"), "--water", "fine"},
       "--water: expected classic or smooth: 'fine'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{Cvtool()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  const cvtest::RunResult help = cvtest::Run({Cvtool(), "render", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: cvtool render"), std::string::npos);
}

}  // namespace
