// cvtool cvp make and info, run as programs.
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "image/BmpCodec.h"
#include "image/GifCodec.h"
#include "image/PictureFormats.h"
#include "image/PngCodec.h"

namespace {

// Runs the cvtool cvp commands on a tiny project and judges them by exit code, stdout and stderr.
// Each test builds its own Fixture, whose constructor writes the input files into a temporary
// folder; Make must run before a test reads cvp, because the constructor does not create that
// file. Keys turns the printed lines into a map, so values are compared by name whatever their
// order. The malformed projects are cut or patched from the bytes of a good one.
std::string Cvtool() { return (cvtest::BinaryDir() / "src" / "app" / "cvtool").string(); }

// Splits at the first '=', so a value may hold further ones. Lines without '=' are dropped, and a
// repeated key keeps its last value.
std::map<std::string, std::string> Keys(const std::string& out) {
  std::map<std::string, std::string> keys;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// A 20 x 10 picture; the mask puts the left half of the bottom rows in layer 1, the right
// half in a custom colour mapped to layer 4, and one stray colour pixel.
struct Fixture {
  cvtest::TempDir dir;
  // Must stay declared after dir: members are initialised in declaration order and this one calls
  // dir.file.
  std::string cvp = dir.file("out.cvp");

  Fixture() {
    cvtest::WriteFile(dir.file("pic.bmp"), cv::EncodeBmp(cv::Bitmap32(20, 10, 0x336699)));
    cv::Bitmap32 mask(20, 10, 0);
    for (int y = 5; y < 10; ++y)
      for (int x = 0; x < 20; ++x) mask.SetPixel(x, y, x < 10 ? 0x0000FF : 0x808000);
    // This colour is neither black, the layer 1 colour nor the one given with --layer, so make
    // reports one such pixel and stores it as layer 0.
    mask.SetPixel(0, 0, 0x010203);
    cvtest::WriteFile(dir.file("mask.gif"), cv::EncodeGif(mask));
    // The spellings vary on purpose for the parser: a lower case soundfile key, an upper case
    // WAVE4 section, a hexadecimal PhaseStep that info shows as 16, and an escaped line break in
    // Description. Wave1.CycleDegrees and Wave1.Forward are left out, so their defaults 360 and 1
    // show up in info.
    cvtest::WriteFile(dir.file("v.ini"),
                      "[project]\nTitle = Pool\nDescription=a\\nb\nsoundfile=drip.wav\n"
                      "[Wave1]\nAmplitude=4\nCycles=3\nPhaseStep=0x10\nHorizontal=1\n"
                      "[WAVE4]\nJitter=2\nCycleDegrees=180\n"
                      "[Weather]\nKind=snow\nCount=400\nSpeedLevel=12\n");
  }
  // The extra arguments go after the defaults, so a repeated option such as --mask comes later on
  // the command line than the fixture's own.
  cvtest::RunResult Make(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{Cvtool(), "cvp", "make", "--picture", dir.file("pic.bmp"),
                                  "--mask", dir.file("mask.gif"), "--layer", "4=808000",
                                  "--ini", dir.file("v.ini"), "-o", cvp};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return cvtest::Run(argv);
  }
};

TEST(CvtoolCvp, MakeThenInfoShowsEveryValue) {
  Fixture f;
  cvtest::RunResult made = f.Make();
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.err.find("1 mask pixels"), std::string::npos) << made.err;

  cvtest::RunResult info = cvtest::Run({Cvtool(), "cvp", "info", f.cvp});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  auto k = Keys(info.out);
  // Layer values are pixel counts that add up to the 200 pixels of the mask: 5 rows of 10 for
  // layer 1, the same for layer 4, and 100 for layer 0 including the stray pixel.
  const std::map<std::string, std::string> want = {
      {"Title", "Pool"}, {"Description", "a\\r\\nb"}, {"SoundFile", "drip.wav"},
      {"Picture", "20x10"}, {"Thumbnail", "80x60"}, {"RegionMask", "20x10"},
      {"Layer0", "100"}, {"Layer1", "50"}, {"Layer2", "0"}, {"Layer3", "0"}, {"Layer4", "50"},
      {"Wave1.Amplitude", "4"}, {"Wave1.Cycles", "3"}, {"Wave1.PhaseStep", "16"},
      {"Wave1.Horizontal", "1"}, {"Wave1.Vertical", "0"}, {"Wave1.Forward", "1"},
      {"Wave1.CycleDegrees", "360"}, {"Wave4.Jitter", "2"}, {"Wave4.CycleDegrees", "180"},
      {"Weather.Kind", "1"}, {"Weather.Count", "400"}, {"Weather.SpeedLevel", "12"},
      {"Weather.Angle", "0"}, {"Weather.DropLength", "0"}};
  // Indexing with [] inserts an empty value for a key info did not print; no wanted value is
  // empty, so such a key fails here.
  for (const auto& [key, value] : want) EXPECT_EQ(k[key], value) << key;
  // Catches keys that info prints beyond the expected ones: 11 for the project and its layers, 9
  // for each of four waves, even those absent from the ini, and 5 for the weather, 52 in all.
  EXPECT_EQ(k.size(), 11u + 4 * 9 + 5);

  cvtest::RunResult header = cvtest::Run({Cvtool(), "cvp", "info", f.cvp, "--header"});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  auto h = Keys(header.out);
  EXPECT_EQ(h["Title"], "Pool");
  EXPECT_EQ(h["Thumbnail"], "80x60");
  // With --header the picture is reported as 0x0 although the file holds one of 20 x 10, while the
  // title and thumbnail still come through.
  EXPECT_EQ(h["Picture"], "0x0");
  EXPECT_EQ(h["SoundFile"], "");
}

TEST(CvtoolCvp, InfoPrintsTheErrorTextForMalformedFiles) {
  Fixture f;
  ASSERT_EQ(f.Make().exitCode, 0);
  const std::string good = cvtest::ReadFile(f.cvp);
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  std::string badSignature = good;
  badSignature[7] = '8';
  std::string negativeWidth = good;
  // Title "Pool", description "a\r\nb", then the thumbnail blob; the mask follows the waves.
  int32_t thumb = 0;
  // The thumbnail's length is at offset 24: 8 bytes of signature, then two strings, each a 4-byte
  // length and 4 characters. Changing Title or Description in the fixture moves it. memcpy avoids
  // an unaligned read.
  std::memcpy(&thumb, good.data() + 8 + 4 + 4 + 4 + 4, 4);
  // Works out to 160 plus the thumbnail length, the last term being four waves of 32 bytes. The
  // mask's width is 4 bytes further on, where 20 becomes -20.
  const size_t mask = 8 + 8 + 8 + 4 + static_cast<size_t>(thumb) + 4 + 4 * 32;
  const int32_t minus = -20;
  std::memcpy(negativeWidth.data() + mask + 4, &minus, 4);
  const std::vector<Case> cases = {
      {"signature", badSignature, "Incorrect Project File!"},
      {"truncated", good.substr(0, good.size() / 2), "Read beyond end of file"},
      {"negative mask width", negativeWidth, "Incorrect Project File!"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    cvtest::WriteFile(f.dir.file("bad.cvp"), tc.bytes);
    cvtest::RunResult r = cvtest::Run({Cvtool(), "cvp", "info", f.dir.file("bad.cvp")});
    EXPECT_EQ(r.exitCode, 1);
    // Compares the whole of stderr, so any additional line would fail the test, and stdout has to
    // stay empty.
    EXPECT_EQ(r.err, tc.error + "\n");
    EXPECT_EQ(r.out, "");
  }
  cvtest::RunResult missing = cvtest::Run({Cvtool(), "cvp", "info", f.dir.file("none.cvp")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "File not found\n");
}

TEST(CvtoolCvp, MakeRejectsBadInput) {
  Fixture f;
  cvtest::WriteFile(f.dir.file("small.bmp"), cv::EncodeBmp(cv::Bitmap32(5, 5)));
  // Each row is added to an otherwise valid make command, so the added arguments are the one
  // reason for it to fail.
  const std::vector<std::vector<std::string>> cases = {
      {"--mask", f.dir.file("small.bmp")},  // size differs from the picture
      {"--layer", "5=FFFFFF"},
      {"--quality", "0"},
      {"--bogus"},
  };
  for (const auto& extra : cases) {
    SCOPED_TRACE(extra[0]);
    cvtest::RunResult r = f.Make(extra);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
  }
  cvtest::RunResult help = cvtest::Run({Cvtool(), "cvp", "make", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--layer N=RRGGBB"), std::string::npos);
}

// The mask goes out as a grey PNG of layer codes and comes back in, edited, with every
// other value of the project kept.
TEST(CvtoolCvp, MaskExportAndImportKeepTheRestOfTheProject) {
  Fixture f;
  ASSERT_EQ(f.Make().exitCode, 0);
  const std::string png = f.dir.file("mask.png");
  cvtest::RunResult out = cvtest::Run({Cvtool(), "cvp", "mask", "export", f.cvp, png});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  cv::Bitmap32 codes = cv::DecodePng(cv::ReadFileBytes(png));
  // Stops the test here on a wrong width, before pixels up to x = 19 are read.
  ASSERT_EQ(codes.Width(), 20);
  EXPECT_EQ(codes.Pixel(0, 9), cv::Rgb(1, 1, 1));
  EXPECT_EQ(codes.Pixel(19, 9), cv::Rgb(4, 4, 4));
  EXPECT_EQ(codes.Pixel(0, 0), cv::Rgb(0, 0, 0));

  // The top row into layer 2, the rest left as it is.
  for (int x = 0; x < 20; ++x) codes.SetPixel(x, 0, cv::Rgb(2, 2, 2));
  cvtest::WriteFile(png, cv::EncodePng(codes));
  const std::string edited = f.dir.file("edited.cvp");
  cvtest::RunResult in = cvtest::Run({Cvtool(), "cvp", "mask", "import", f.cvp, png, "-o", edited});
  ASSERT_EQ(in.exitCode, 0) << in.err;
  auto before = Keys(cvtest::Run({Cvtool(), "cvp", "info", f.cvp}).out);
  auto after = Keys(cvtest::Run({Cvtool(), "cvp", "info", edited}).out);
  // The top row was all layer 0, so 20 of its 100 pixels move to layer 2 and 80 remain; layers 1
  // and 4 lie in rows 5 to 9 and keep their counts.
  EXPECT_EQ(after["Layer2"], "20");
  EXPECT_EQ(after["Layer0"], "80");
  for (const char* same : {"Title", "Description", "SoundFile", "Picture", "Layer1", "Layer4",
                           "Wave1.Amplitude", "Wave4.Jitter", "Weather.Count"})
    EXPECT_EQ(after[same], before[same]) << same;

  struct Bad {
    const char* name;
    std::vector<std::string> argv;
    const char* message;
  } bad[] = {
      {"wrong size", {"import", f.cvp, f.dir.file("small.png"), "-o", edited},
       "The mask image is 4 x 4 pixels, the picture 20 x 10"},
      {"import without -o", {"import", f.cvp, png}, "usage: cvtool cvp mask"},
      {"unknown verb", {"swap", f.cvp, png}, "usage: cvtool cvp mask"},
  };
  // The table above holds just the path of this image; the file has to exist before the loop runs,
  // or the size message could not be reached.
  cvtest::WriteFile(f.dir.file("small.png"), cv::EncodePng(cv::Bitmap32(4, 4, 0)));
  for (const Bad& b : bad) {
    std::vector<std::string> argv{Cvtool(), "cvp", "mask"};
    argv.insert(argv.end(), b.argv.begin(), b.argv.end());
    cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << b.name;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << b.name << ": " << r.err;
  }
}

}  // namespace
