// Small hostile files that once made the tools work for minutes or fill gigabytes: each is
// built here, run through cvtool in a child process, and must end with a clear error (or a
// thumbnail) within generous bounds of time and peak memory. The bounds are safety nets
// against runaway work, not speed targets.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "forms/FormDefinitionFile.h"
#include "image/Bitmap32.h"
#include "image/JpegCodec.h"
#include "image/JpegRows.h"
#include "image/PngCodec.h"
#include "picture/PictureProjectWriter.h"
#include "platform/Error.h"
#include "shell/ResourcePack.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMaxSeconds = 10;
constexpr long kMaxRssKb = 300 * 1024;

using Bytes = std::vector<uint8_t>;

void Put16BE(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Append(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A JPEG marker segment: marker, length, body.
void Segment(Bytes& b, uint8_t marker, const Bytes& body) {
  Append(b, {0xFF, marker});
  Put16BE(b, static_cast<unsigned>(body.size() + 2));
  b.insert(b.end(), body.begin(), body.end());
}

// Entropy-coded bits, most significant first, with 0xFF stuffing; padded with ones.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++n_ == 8) Flush();
    }
  }
  Bytes Finish() {
    while (n_ != 0) Put(1, 1);
    return std::move(out_);
  }

 private:
  void Flush() {
    out_.push_back(acc_);
    if (acc_ == 0xFF) out_.push_back(0);
    acc_ = 0;
    n_ = 0;
  }
  Bytes out_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

// A grey progressive JPEG of w x h whose coefficients are all zero: a DC scan (one 1-bit code
// per block), a first AC scan, then `refinements` AC refinement scans. Each AC scan is a few
// end-of-band runs of 32767 blocks, so a scan costs bytes in the file and a walk over every
// block in the decoder.
// With strayBytes, bytes that are no marker follow the quantisation table (the decoder skips
// them with a warning).
Bytes ScanBombJpeg(int w, int h, int refinements, bool strayBytes = false) {
  const int64_t blocks = int64_t{(w + 7) / 8} * ((h + 7) / 8);
  Bytes b = {0xFF, 0xD8};
  Bytes dqt = {0x00};
  dqt.insert(dqt.end(), 64, 1);
  Segment(b, 0xDB, dqt);
  if (strayBytes) Append(b, {0x00, 0x12, 0x34});
  Bytes sof = {8};
  Put16BE(sof, static_cast<unsigned>(h));
  Put16BE(sof, static_cast<unsigned>(w));
  Append(sof, {1, 1, 0x11, 0});
  Segment(b, 0xC2, sof);
  // One code of one bit in each table: DC difference category 0, and EOB14 (a run of
  // 2^14 + 14 more bits of blocks).
  Bytes dcTable = {0x00, 1};
  dcTable.insert(dcTable.end(), 15, 0);
  dcTable.push_back(0x00);
  Segment(b, 0xC4, dcTable);
  Bytes acTable = {0x10, 1};
  acTable.insert(acTable.end(), 15, 0);
  acTable.push_back(0xE0);
  Segment(b, 0xC4, acTable);

  Segment(b, 0xDA, {1, 1, 0x00, 0, 0, 0x00});
  BitWriter dc;
  for (int64_t i = 0; i < blocks; ++i) dc.Put(0, 1);
  const Bytes dcData = dc.Finish();
  b.insert(b.end(), dcData.begin(), dcData.end());
  BitWriter ac;
  for (int64_t i = 0; i < (blocks + 32766) / 32767; ++i) ac.Put(0x3FFF, 15);  // code 0, then 14 ones
  const Bytes acData = ac.Finish();
  auto acScan = [&](uint8_t approximation) {
    Segment(b, 0xDA, {1, 1, 0x00, 1, 63, approximation});
    b.insert(b.end(), acData.begin(), acData.end());
  };
  acScan(0x01);
  for (int i = 0; i < refinements; ++i) acScan(0x10);
  Append(b, {0xFF, 0xD9});
  return b;
}

// A baseline JPEG whose frame says 8192 x 8192, cut a few bytes into its scan.
Bytes CutJpeg() {
  Bytes b = cv::EncodeJpeg(cv::Bitmap32(64, 64, 0x336699), 90);
  for (size_t i = 0; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = 0x20, b[i + 6] = 0x00, b[i + 7] = 0x20, b[i + 8] = 0x00;
      break;
    }
  }
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xDA) {
      b.resize(i + 2 + ((b[i + 2] << 8) | b[i + 3]) + 16);
      break;
    }
  }
  return b;
}

// A BMP of 8192 x 8192 at 8 bits: RLE with a stream that ends at once, or uncompressed
// with one row of pixels.
Bytes CutBmp(bool rle) {
  Bytes b;
  Append(b, "BM");
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 14 + 40 + 8);
  Put32(b, 40);
  Put32(b, 8192);
  Put32(b, 8192);
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, rle ? 1 : 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 2);
  Put32(b, 0);
  Append(b, {0, 0, 0, 0, 255, 255, 255, 0});
  if (rle) {
    Append(b, {0x02, 0x01});
  } else {
    b.insert(b.end(), 8192, 1);
  }
  return b;
}

// A GIF whose screen and frame are 8192 x 8192, cut after a few bytes of LZW data.
Bytes CutGif() {
  Bytes b;
  Append(b, "GIF89a");
  Put16(b, 8192);
  Put16(b, 8192);
  Append(b, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  Append(b, {0x2C});
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 8192);
  Put16(b, 8192);
  Append(b, {0x00, 0x02, 0x04, 0x84, 0x8F, 0xA9, 0xCB});
  return b;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG whose header says 8192 x 8192 RGBA, with the image data of a 64 x 64 picture.
Bytes CutPng() {
  Bytes b = cv::EncodePng(cv::Bitmap32(64, 64, 0x336699));
  // Width and height of IHDR, then its CRC over type and data.
  for (size_t at : {size_t{16}, size_t{20}}) b[at] = 0, b[at + 1] = 0, b[at + 2] = 0x20, b[at + 3] = 0;
  b[25] = 6;  // RGBA
  const uint32_t crc = Crc32(b.data() + 12, 17);
  b[29] = static_cast<uint8_t>(crc >> 24), b[30] = static_cast<uint8_t>(crc >> 16);
  b[31] = static_cast<uint8_t>(crc >> 8), b[32] = static_cast<uint8_t>(crc);
  return b;
}

// A lossless WebP whose header says 8192 x 8192 and whose chunks claim a megabyte that is
// not there.
Bytes CutWebp() {
  Bytes b;
  Append(b, "RIFF");
  Put32(b, 1 << 20);
  Append(b, "WEBPVP8L");
  Put32(b, (1 << 20) - 12);
  b.push_back(0x2F);
  const uint32_t bits = 8191u | (8191u << 14) | (1u << 28);
  Put32(b, bits);
  b.insert(b.end(), 32, 0x55);
  return b;
}

// A picture project with the given picture; its mask is 8192 x 8192 in one run.
Bytes Project(const Bytes& picture) {
  cv::CvpContent c = cv::MakeCvpContent(cv::Bitmap32(8, 8, 0x336699), cv::Bitmap32(8, 8, 0), {}, {});
  c.Picture = picture;
  c.RegionRuns = {8192, 8192, 8192 * 8192 * 10 + 1};
  return cv::CvpBytes(c);
}

// A bare content package whose file list and file-name list hold `names` names that do not
// meet, then one picture both name last.
void WriteManyNamesPackage(const std::string& path, int names) {
  std::string fileList = "[FileList]\r\n", lines;
  auto files = std::make_shared<cv::ResourcePackWriter>();
  for (int i = 0; i < names; ++i) {
    fileList += "listed-" + std::to_string(i) + ".jpg=TRUE\r\n";
    lines += "stored-" + std::to_string(i) + ".jpg\r\n";
    files->AddBytes("");
  }
  fileList += "last.jpg=TRUE\r\n";
  lines += "last.jpg\r\n";
  const Bytes jpeg = cv::EncodeJpeg(cv::Bitmap32(32, 32, 0x336699), 90);
  files->AddBytes(std::string(jpeg.begin(), jpeg.end()));
  auto settings = std::make_shared<cv::ResourcePackWriter>();
  settings->AddBytes(fileList);
  settings->AddBytes("[General]\r\nProductName=P\r\n");
  settings->AddBytes("[UI]\r\n");
  cv::ResourcePackWriter package;
  package.AddPack(settings);
  package.AddBytes(lines);
  package.AddPack(files);
  package.AddBytes("x");
  package.WriteToFile(path);
}

struct Outcome {
  int exitCode = -1;
  std::string err;
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs argv in a child with stderr in a file; the child's own time and peak memory come from
// wait4.
Outcome RunMeasured(const std::vector<std::string>& argv, const std::string& tmp) {
  cvtest::TempDir io;
  const std::string errPath = io.file("err");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  o.maxRssKb = usage.ru_maxrss;
  o.err = cvtest::ReadFile(errPath);
  return o;
}

std::string Cvtool() { return (cvtest::BinaryDir() / "src/app/cvtool").string(); }

TEST(HostileInput, EndsWithinBoundsWithAClearErrorOrAThumbnail) {
  cvtest::TempDir dir;
  auto file = [&](const std::string& name, const Bytes& bytes) {
    cvtest::WriteFile(dir.file(name), std::string(bytes.begin(), bytes.end()));
    return dir.file(name);
  };
  const std::string scanBomb = file("scans.jpg", ScanBombJpeg(8192, 8192, 1000));
  const std::string bombProject = file("scans.cvp", Project(ScanBombJpeg(8192, 8192, 1000)));
  const std::string hugeMask = file("mask.cvp", Project(cv::EncodeJpeg(cv::Bitmap32(300, 200, 0x336699), 90)));
  const std::string manyNames = dir.file("names.pkg");
  WriteManyNamesPackage(manyNames, 50000);
  const std::string out = dir.file("out.png");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // in stderr (for exit 1) or stdout-free success
  };
  const std::vector<Case> cases = {
      {"scan bomb", {"thumbnail", scanBomb, out}, 1, scanBomb + ": JPEG error: more than 100 scans"},
      {"scan bomb as a project's picture", {"cvp", "info", bombProject}, 1, "JPEG error: more than 100 scans"},
      {"50,000 names", {"thumbnail", manyNames, out}, 0, ""},
      {"project with a 256 MB mask", {"thumbnail", "-s", "512", hugeMask, out}, 0, ""},
      {"project with a 256 MB mask, info", {"cvp", "info", hugeMask}, 0, ""},
      {"JPEG 8192 x 8192 cut short", {"thumbnail", file("cut.jpg", CutJpeg()), out}, 1, "JPEG error: the data ends"},
      {"3-byte JPEG", {"thumbnail", file("three.jpg", {0xFF, 0xD8, 0xFF}), out}, 1, "JPEG error: no picture header"},
      {"BMP RLE 8192 x 8192 cut short", {"thumbnail", file("rle.bmp", CutBmp(true)), out}, 1, "truncated pixel data"},
      {"BMP 8192 x 8192 cut short", {"thumbnail", file("cut.bmp", CutBmp(false)), out}, 1, "truncated pixel data"},
      {"GIF 8192 x 8192 cut short", {"thumbnail", file("cut.gif", CutGif()), out}, 1, "GIF error"},
      {"PNG 8192 x 8192 cut short", {"thumbnail", file("cut.png", CutPng()), out}, 1, "PNG error"},
      {"WebP 8192 x 8192 cut short", {"thumbnail", file("cut.webp", CutWebp()), out}, 1, "WebP error: not enough data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(out);
    std::vector<std::string> argv = {Cvtool()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Outcome o = RunMeasured(argv, dir.path().string());
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_LE(o.seconds, kMaxSeconds);
    EXPECT_LE(o.maxRssKb, kMaxRssKb);
    // A thumbnail run writes its PNG exactly when it succeeds.
    if (c.args[0] == "thumbnail") EXPECT_EQ(fs::exists(out), c.exitCode == 0);
  }
}

// The scan limit sits just above what encoders write: a picture of 100 scans decodes, one
// of 101 is refused before any decoding.
TEST(HostileInput, JpegScanLimitBoundary) {
  // The bomb has a DC scan and a first AC scan before its refinements.
  const cv::Bitmap32 hundred = cv::DecodeJpeg(ScanBombJpeg(64, 48, 98));
  EXPECT_EQ(hundred.Width(), 64);
  EXPECT_EQ(hundred.Height(), 48);
  EXPECT_EQ(cv::DecodeJpeg(ScanBombJpeg(64, 48, 98, true)).Width(), 64);
  for (const bool strayBytes : {false, true}) {
    try {
      cv::DecodeJpeg(ScanBombJpeg(64, 48, 99, strayBytes));
      ADD_FAILURE() << "101 scans decoded, stray bytes " << strayBytes;
    } catch (const cv::Error& e) {
      EXPECT_STREQ(e.what(), "JPEG error: more than 100 scans");
    }
    // The row decoder of a picture project's picture (the show's fitted load) refuses it too.
    try {
      cv::DecodeJpegRows(ScanBombJpeg(64, 48, 99, strayBytes), [](int, int) {}, [](const uint32_t*) {});
      ADD_FAILURE() << "101 scans decoded by rows, stray bytes " << strayBytes;
    } catch (const cv::Error& e) {
      EXPECT_STREQ(e.what(), "JPEG error: more than 100 scans");
    }
  }
}

// A form text of placeholders whose values are long: a megabyte of text would expand to over
// a hundred. Run in a child so its time and peak memory are its own.
TEST(HostileInput, PlaceholderBombIsAnErrorNamingTheFormFile) {
  std::string text;
  for (int i = 0; i < 60000; ++i) text += "<ScreensaverName><CompanyName><Website>\r\n";
  const std::string value(2047, 'v');
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::string copy = text;
    try {
      cv::ReplacePlaceholders(copy, value, value, value, "/pkg/CVGUI.cvu");
    } catch (const cv::Error& e) {
      const bool named = std::string(e.what()) ==
                         "/pkg/CVGUI.cvu: the form text is over 16 MB once its placeholders are filled in";
      _exit(named && copy == text ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message or text changed";
  EXPECT_LE(seconds, kMaxSeconds);
  EXPECT_LE(usage.ru_maxrss, kMaxRssKb);

  // Below the limit the text is expanded as before; a text that is already larger (big
  // pictures) and has nothing to fill in stays as it is.
  std::string small = "Caption = '<ScreensaverName> by <CompanyName>'";
  cv::ReplacePlaceholders(small, "Lakes", "Acme", "", "f.cvu");
  EXPECT_EQ(small, "Caption = 'Lakes by Acme'");
  std::string large(cv::kMaxExpandedFormText + 10, 'x');
  cv::ReplacePlaceholders(large, value, value, value, "f.cvu");
  EXPECT_EQ(large.size(), cv::kMaxExpandedFormText + 10);
}

}  // namespace
