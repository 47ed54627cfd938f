// cvtool thumbnail, run as a program: which picture of a project or screensaver it takes, the
// size it writes, and its errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"
#include "image/JpegCodec.h"
#include "image/PngCodec.h"
#include "picture/PictureProjectWriter.h"

namespace fs = std::filesystem;

namespace {

// Runs the built cvtool binary as a separate process and checks its thumbnail command from
// outside: exit code, error text and the PNG it writes. Solid-colour inputs are made in the
// fixture's temporary folder, as projects, JPEGs or packages that cvtool pack builds from them.
// The output is decoded again, and its size and centre colour tell which source picture was used.
// One test walks through the successful cases, the other through the refusals.
std::string Cvtool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }

constexpr uint32_t kBlue = 0x2040E0, kRed = 0xE03020, kGreen = 0x20C040, kGrey = 0x808080;

// A PNG file read back with the core's decoder: width, height and 0x00RRGGBB pixels.
struct Png {
  int width = 0, height = 0;
  cv::Bitmap32 pixels;
  std::string error;
  uint32_t At(int x, int y) const { return pixels.Pixel(x, y); }
};

// Turns every failure into the error text, whether a wrong signature or a standard exception from
// reading or decoding, and then leaves the size at 0 x 0. Callers must check error before they
// call At().
Png ReadPng(const std::string& path) {
  Png result;
  try {
    const std::string bytes = cvtest::ReadFile(path);
    if (!cv::IsPng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) return {.error = "not a PNG"};
    result.pixels = cv::DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  } catch (const std::exception& e) {
    return {.error = e.what()};
  }
  result.width = result.pixels.Width();
  result.height = result.pixels.Height();
  return result;
}

// Each channel within tolerance (the pictures pass through JPEG).
bool Near(uint32_t a, uint32_t b) {
  // Shifts 0, 8 and 16 pick blue, green and red in turn. kBlue against kRed already fails at shift
  // 0: 0xE0 - 0x20 = 192, far above 24.
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

class CvtoolThumbnail : public ::testing::Test {
 protected:
  // A project whose picture and stored thumbnail differ in colour, so the output shows
  // which of the two was taken.
  std::string Project(const std::string& name, int w, int h, uint32_t picture, uint32_t thumbnail) {
    cv::CvpContent c = cv::MakeCvpContent(cv::Bitmap32(w, h, picture), cv::Bitmap32(w, h, 0), {}, {});
    // Replaces the thumbnail after the content is made. It is 80 x 60 whatever w and h are, so the
    // size of the output also shows where it came from.
    c.Thumbnail = cv::EncodeJpeg(cv::Bitmap32(80, 60, thumbnail), 90);
    const std::string path = dir.file(name);
    cv::WriteCvpFile(path, c);
    return path;
  }
  std::string Jpeg(const std::string& name, int w, int h, uint32_t colour) {
    const std::string path = dir.file(name);
    cvtest::WriteFile(path, cv::EncodeJpeg(cv::Bitmap32(w, h, colour), 90));
    return path;
  }
  // A bare content package of the pictures, with the given [Advance] PreviewFile.
  std::string Package(const std::string& name, const std::string& preview, const std::vector<std::string>& pictures) {
    cvtest::WriteFile(dir.file("settings.ini"),
                      "[General]\r\nProductName=P\r\n[Advance]\r\nPreviewFile=" + preview + "\r\n");
    cvtest::WriteFile(dir.file("form.cvu"), std::string("x"));
    // The pictures go last and in the caller's order, which decides what counts as the first
    // picture of the package.
    std::vector<std::string> argv = {Cvtool(), "pack", "--settings", dir.file("settings.ini"), "--form",
                                     dir.file("form.cvu"), "--package-only", "-o", dir.file(name)};
    argv.insert(argv.end(), pictures.begin(), pictures.end());
    const cvtest::RunResult r = cvtest::Run(argv);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions only compile in functions
    // that return void.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return dir.file(name);
  }
  cvtest::RunResult Thumbnail(const std::string& in, const std::string& size, const std::string& out) {
    // TMPDIR points into the fixture's folder, so the work folder cvtool makes there can be
    // inspected afterwards.
    return cvtest::Run({Cvtool(), "thumbnail", "-s", size, in, out}, {"TMPDIR=" + dir.path().string()});
  }

  cvtest::TempDir dir;
};

TEST_F(CvtoolThumbnail, TakesTheRightPictureAndFitsItIntoTheSize) {
  const std::string project = Project("lake.cvp", 640, 400, kBlue, kRed);
  const std::string wide = Jpeg("wide.jpg", 1000, 10, kGrey);
  const std::string small = Jpeg("small.jpg", 40, 30, kGreen);
  const std::string second = Jpeg("second.jpg", 300, 600, kGreen);
  const std::string withPreview = Package("preview.pkg", "second.jpg", {project, second});
  const std::string withoutPreview = Package("first.pkg", "", {second, project});
  const std::string strayPreview = Package("stray.pkg", "not-in-package.jpg", {project, second});
  struct Case {
    std::string in, size;
    int width, height;
    uint32_t colour;
  };
  const Case cases[] = {
      {project, "128", 128, 80, kBlue},     // the stored 80 x 60 thumbnail is too small
      {project, "64", 64, 48, kRed},        // the stored thumbnail suffices
      {project, "1024", 640, 400, kBlue},   // never enlarged
      {wide, "100", 100, 1, kGrey},         // a thin picture keeps one row
      {small, "256", 40, 30, kGreen},
      {withPreview, "128", 64, 128, kGreen},      // PreviewFile
      {withoutPreview, "128", 64, 128, kGreen},   // the first picture
      {strayPreview, "128", 128, 80, kBlue},      // PreviewFile missing: the first picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " -s " + c.size);
    const std::string out = dir.file("out.png");
    fs::remove(out);
    const cvtest::RunResult r = Thumbnail(c.in, c.size, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Png png = ReadPng(out);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_TRUE(Near(png.At(png.width / 2, png.height / 2), c.colour)) << std::hex << png.At(png.width / 2, png.height / 2);
  }
  // The packages are read in place: nothing is written to the temporary folder.
  EXPECT_FALSE(fs::exists(dir.path() / ("cvsaver-" + std::to_string(getuid()))));
}

// A thumbnailing service (the GNOME thumbnail factory) gives each run a TMPDIR of its own and
// wants it empty afterwards; a per-user folder that was there before, in use by another
// process, stays as it was.
TEST_F(CvtoolThumbnail, LeavesTheServicesTemporaryFolderAsItWas) {
  const std::string package = Package("p.pkg", "", {Jpeg("a.jpg", 64, 48, kGreen)});
  const std::string user = "cvsaver-" + std::to_string(getuid());
  for (const bool inUse : {false, true}) {
    SCOPED_TRACE(inUse ? "per-user folder in use" : "fresh folder");
    cvtest::TempDir service;
    if (inUse) {
      fs::create_directory(service.file(user));
      fs::permissions(service.file(user), fs::perms::owner_all);
      cvtest::WriteFile(service.file(user + "/other"), std::string("x"));
    }
    const cvtest::RunResult r = cvtest::Run({Cvtool(), "thumbnail", "-s", "32", package, dir.file("t.png")},
                                            {"TMPDIR=" + service.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(service.path()))
      left.push_back(fs::relative(entry.path(), service.path()).string());
    const std::vector<std::string> want = inUse ? std::vector<std::string>{user, user + "/other"} : std::vector<std::string>{};
    EXPECT_EQ(left, want);
  }
}

TEST_F(CvtoolThumbnail, ReportsBadInputWithoutWritingAFile) {
  cvtest::WriteFile(dir.file("junk.cvp"), std::string("CV060697 and then nothing useful"));
  cvtest::WriteFile(dir.file("notes.txt"), std::string("plain text"));
  cvtest::WriteFile(dir.file("photo.CVP"), std::string("\xff\xd8 not a project at all"));
  const std::string project = Project("ok.cvp", 64, 64, kBlue, kRed);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const std::string out = dir.file("out.png");
  const Case cases[] = {
      {{"-s", "128", dir.file("missing.cvp"), out}, "cannot read"},
      {{"-s", "128", dir.file("junk.cvp"), out}, "Read beyond end of file"},
      {{"-s", "128", dir.file("notes.txt"), out}, "Unsupported picture format"},
      {{"-s", "128", dir.file("photo.CVP"), out}, "photo.CVP is not a picture project: it does not start with"},
      {{"-s", "0", project, out}, "-s needs a size"},
      {{"-s", "big", project, out}, "-s needs a size"},
      {{"-s", "128", project}, "expected IN and OUT.png"},
      {{"--bogus", project, out}, "unknown option --bogus"},
      {{"-s", "128", project, dir.file("no-such-folder/out.png")}, "Unable to write to"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {Cvtool(), "thumbnail"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const cvtest::RunResult r = cvtest::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.error;
  }
}

}  // namespace
