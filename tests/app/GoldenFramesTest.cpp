// Golden hashes of 50 seeded frames of each demo scene, rendered by cvtool render: any change
// to a pixel of the renderer, the weather, the fitting or the demo's pictures shows up here.
// After an intended change of the frames, run with CV_PRINT_GOLDEN=1 to print the new hashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  const char* scene;
  std::vector<std::string> extraArgs;
  uint64_t hash;
};

// FNV-1a over the frame files in name order.
uint64_t HashFrames(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  uint64_t h = 14695981039346656037ull;
  for (const auto& f : files) {
    for (unsigned char c : cvtest::ReadFile(f)) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
  return h;
}

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.scene; }

class GoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrames, FiftyFramesOfTheDemoSceneAreUnchanged) {
  const GoldenCase& c = GetParam();
  const fs::path cvp = cvtest::BinaryDir() / "demo" / "content" / (std::string(c.scene) + ".cvp");
  if (!fs::exists(cvp)) GTEST_SKIP() << "the demo is not built: " << cvp;
  cvtest::TempDir dir;
  const std::string out = dir.file("frames");
  std::vector<std::string> argv = {(cvtest::BinaryDir() / "src" / "app" / "cvtool").string(),
                                   "render", cvp.string(), "--frames", "49", "--out", out, "--seed", "1"};
  argv.insert(argv.end(), c.extraArgs.begin(), c.extraArgs.end());
  const cvtest::RunResult r = cvtest::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 50);
  const uint64_t h = HashFrames(out);
  if (std::getenv("CV_PRINT_GOLDEN")) std::printf("golden %s: 0x%016llxull\n", c.scene, static_cast<unsigned long long>(h));
  EXPECT_EQ(h, c.hash) << c.scene;
}

INSTANTIATE_TEST_SUITE_P(
    DemoScenes, GoldenFrames,
    ::testing::Values(GoldenCase{"lake", {}, 0xa01b462b96bde858ull},
                      GoldenCase{"harbour", {}, 0xf39cafc8346cb8c2ull},
                      GoldenCase{"waterfall", {}, 0xc57c1d8fb049036dull},
                      GoldenCase{"harbour", {"--size", "640x400", "--proportional", "--speed", "70"}, 0x72362b339e3b8641ull},
                      // Fitted larger: the lake's Jitter 1 layer stays without row shifts.
                      GoldenCase{"lake", {"--size", "1920x1080", "--proportional"}, 0x91292f383c5bd8bcull}),
    [](const auto& info) { return std::string(info.param.scene) + std::to_string(info.index); });

}  // namespace
