// The picture project reader and model, on files the tests write themselves.
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "image/JpegCodec.h"
#include "picture/PictureProjectWriter.h"
#include "picture/PictureProject.h"

namespace {

using cv::CvpContent;
using cv::PictureProject;

constexpr uint32_t kSky = 0x3080C0;

// A flat picture at quality 95 decodes to nearly the same colour, which lets the tests compare
// pixels within a small tolerance.
std::vector<uint8_t> Jpeg(int w, int h, uint32_t colour) {
  return cv::EncodeJpeg(cv::Bitmap32(w, h, colour), 95);
}

// Exactly one of Horizontal and Vertical is set when horizontal is 0 or 1. Jitter is an integer
// half, so amplitude 3 gives 1 and amplitude 1 gives 0. Fields not named here keep their defaults.
cv::WaveParams Wave(int32_t amplitude, int32_t cycles, uint8_t horizontal) {
  cv::WaveParams w;
  w.Amplitude = amplitude;
  w.Cycles = cycles;
  w.PhaseStep = 5;
  w.Forward = 1;
  w.Horizontal = horizontal;
  w.Vertical = static_cast<uint8_t>(!horizontal);
  w.CycleDegrees = 360;
  w.Jitter = amplitude / 2;
  return w;
}

// A complete project: 16 x 12 picture, 80 x 60 thumbnail, a mask with all four layers.
CvpContent Sample() {
  CvpContent c;
  c.Title = "Lake";
  c.Description = "Line one\r\nLine two";
  c.Thumbnail = Jpeg(80, 60, kSky);
  // The four records differ in amplitude, cycles and jitter, so a reader that swaps or repeats
  // records fails the comparison.
  c.Waves = {Wave(1, 2, 1), Wave(3, 4, 0), Wave(5, 6, 1), Wave(7, 8, 0)};
  // 16 x 12 = 192 pixels: 100 none, 20 of each layer, 12 none.
  c.RegionRuns = {16, 12, 1000, 201, 202, 203, 204, 120};
  // Same size as the mask coded in the runs above. Tests that replace one of the two leave the
  // other at 16 x 12.
  c.Picture = Jpeg(16, 12, kSky);
  c.SoundFile = "oceanwaves.wav";
  c.Weather = {2, 300, 7, 80, 15, 0};
  return c;
}

// The file lives in the caller's TempDir, so that object must outlive every use of the path. Two
// projects in one directory need different names, or the second replaces the first.
std::string WriteProject(const cvtest::TempDir& dir, const std::vector<uint8_t>& bytes,
                         const std::string& name = "p.cvp") {
  std::string path = dir.file(name);
  cvtest::WriteFile(path, bytes);
  return path;
}

// Offset just past the thumbnail blob of CvpBytes(c).
size_t HeaderEnd(const CvpContent& c) {
  // The signature takes 8 bytes; title, description and thumbnail each follow a 4-byte length. For
  // Sample() that is 8 + 4 + 4 + 4 + 18 + 4 = 42 bytes plus the thumbnail.
  return 8 + 4 + c.Title.size() + 4 + c.Description.size() + 4 + c.Thumbnail.size();
}

// Copies bytes because the offset need not be aligned. Nothing is checked here: the four bytes
// from the offset on must lie inside the vector, whose size does not change.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
}

// Returns a text for success too, so a load that wrongly succeeds shows up as a readable mismatch.
// The project is passed by reference, and callers go on to examine the state that the failed load
// left.
std::string LoadError(PictureProject& p, const std::string& path, bool header = false) {
  try {
    header ? p.LoadHeader(path) : p.Load(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Title, Text, SoundFile, FileName and Speed are left out on purpose: they survive a failed load,
// and MalformedFilesFailAndEmptyTheProject checks them separately.
void ExpectEmptyContent(const PictureProject& p) {
  EXPECT_FALSE(p.Loaded);
  EXPECT_TRUE(p.Picture.Empty());
  EXPECT_TRUE(p.Thumbnail.Empty());
  EXPECT_TRUE(p.RegionMask.Empty());
  for (const auto& w : p.Waves) EXPECT_EQ(w, cv::WaveParams{});
  EXPECT_EQ(p.Weather, cv::WeatherParams{});
}

TEST(TProjectTest, FreshProjectIsEmptyWithDefaultSpeed) {
  PictureProject p;
  ExpectEmptyContent(p);
  EXPECT_EQ(p.Speed, 100);
  EXPECT_TRUE(p.Title.empty() && p.Text.empty() && p.SoundFile.empty() && p.FileName.empty());
}

TEST(TProjectTest, FullLoadFillsEveryMember) {
  cvtest::TempDir dir;
  CvpContent c = Sample();
  std::string path = WriteProject(dir, cv::CvpBytes(c));
  PictureProject p;
  p.Load(path);
  EXPECT_TRUE(p.Loaded);
  EXPECT_EQ(p.FileName, path);
  EXPECT_EQ(p.Title, "Lake");
  EXPECT_EQ(p.Text, "Line one\r\nLine two");
  EXPECT_EQ(p.SoundFile, "oceanwaves.wav");
  ASSERT_EQ(p.Picture.Width(), 16);
  ASSERT_EQ(p.Picture.Height(), 12);
  EXPECT_EQ(p.Thumbnail.Width(), 80);
  EXPECT_EQ(p.Thumbnail.Height(), 60);
  // A flat colour survives JPEG within a few levels; the pixel is opaque.
  uint32_t px = p.Picture.Pixel(5, 5);
  EXPECT_EQ(px >> 24, 0xFFu);
  EXPECT_NEAR(cv::RedOf(px), 0x30, 3);
  EXPECT_NEAR(cv::GreenOf(px), 0x80, 3);
  EXPECT_NEAR(cv::BlueOf(px), 0xC0, 3);
  // Shows that the records land in file order, index 0 being the first one written.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetWave(i), c.Waves[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(p.Weather, c.Weather);
  ASSERT_EQ(p.RegionMask.Width(), 16);
  ASSERT_EQ(p.RegionMask.Height(), 12);
  // A pixel's number is y * 16 + x. The runs put layer 1 at 100 to 119, layer 2 at 120 to 139,
  // layer 3 at 140 to 159 and layer 4 at 160 to 179. Most of the probes sit right at the border of
  // a run, where a count off by one would show.
  EXPECT_EQ(p.RegionMask.Pixel(3, 6), 0u);            // pixel 99
  EXPECT_EQ(p.RegionMask.Pixel(4, 6), 0x000000FFu);   // pixel 100: layer 1
  EXPECT_EQ(p.RegionMask.Pixel(4, 8), 0x00FF00FFu);   // pixel 132: layer 2
  EXPECT_EQ(p.RegionMask.Pixel(15, 9), 0x00FF0000u);  // pixel 159: layer 3
  EXPECT_EQ(p.RegionMask.Pixel(0, 10), 0x00FFFF00u);  // pixel 160: layer 4
  EXPECT_EQ(p.RegionMask.Pixel(15, 11), 0u);          // last pixel
}

// Wave and weather records are read field by field: every field, the reserved ones too,
// must come from its own place in the record, little-endian, with signs kept.
TEST(TProjectTest, RecordFieldsComeFromTheirOwnBytes) {
  cvtest::TempDir dir;
  CvpContent c = Sample();
  for (int i = 0; i < 4; ++i) {
    // The four bytes of each value differ, so a wrong byte order or a field read at a shifted
    // offset gives another number. The factor i + 1 keeps the four records apart as well.
    const int32_t b = 0x01020304 * (i + 1);
    // Negated neighbours and a value near INT32_MIN reveal a lost sign. The single-byte fields sit
    // between the wider ones, so reading one of them with the wrong width shifts everything after
    // it.
    c.Waves[static_cast<size_t>(i)] = cv::WaveParams{b, -b, b + 1, -(b + 1), uint8_t(0x11 + i), uint8_t(0x22 + i),
                                                     uint8_t(0x33 + i), uint8_t(0x44 + i), b + 2, -(b + 2), INT32_MIN + i};
  }
  c.Weather = {-7, 0x7FFFFFFF, 0x10203040, -0x10203040, 0x55, -1};
  cv::PictureProject p;
  p.Load(WriteProject(dir, cv::CvpBytes(c)));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetWave(i), c.Waves[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(p.Weather, c.Weather);
}

// Each edit changes a fresh Sample(), and the loaded project is compared with the edited content.
// With six wave records the model still exposes the first four, but the reader has to step over
// the other two to find the mask, picture and weather.
TEST(TProjectTest, FileVariantsTheCreatorMayWrite) {
  struct Case {
    const char* name;
    void (*edit)(CvpContent&);
  };
  const Case cases[] = {
      {"no tail", [](CvpContent& c) { c.WithTail = false; }},
      {"empty texts", [](CvpContent& c) { c.Title.clear(); c.Description.clear(); c.SoundFile.clear(); }},
      {"six wave records", [](CvpContent& c) { c.Waves.push_back(Wave(9, 9, 1)); c.Waves.push_back(Wave(8, 8, 0)); }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    cvtest::TempDir dir;
    CvpContent c = Sample();
    tc.edit(c);
    PictureProject p;
    p.Load(WriteProject(dir, cv::CvpBytes(c)));
    EXPECT_EQ(p.Title, c.Title);
    EXPECT_EQ(p.Text, c.Description);
    EXPECT_EQ(p.SoundFile, c.SoundFile);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.GetWave(i), c.Waves[static_cast<size_t>(i)]);
    EXPECT_EQ(p.Weather, c.Weather);  // the fields after the surplus records are read in place
    EXPECT_EQ(p.Picture.Width(), 16);
  }
}

// The record count in the file decides how far to read. If the reader took four records
// regardless, it would swallow 96 bytes of the following data and the weather check would fail.
TEST(TProjectTest, FewerWaveRecordsLeaveTheRestZero) {
  cvtest::TempDir dir;
  CvpContent c = Sample();
  c.Waves.resize(1);
  PictureProject p;
  p.Load(WriteProject(dir, cv::CvpBytes(c)));
  EXPECT_EQ(p.GetWave(0), c.Waves[0]);
  EXPECT_EQ(p.GetWave(3), cv::WaveParams{});
  EXPECT_EQ(p.Weather, c.Weather);
}

// Every malformed file fails with its message and leaves a previously full project empty,
// keeping the texts of the last successful load.
TEST(TProjectTest, MalformedFilesFailAndEmptyTheProject) {
  const CvpContent base = Sample();
  const std::vector<uint8_t> good = cv::CvpBytes(base);
  // These offsets follow the file order: a 4-byte count and 32 bytes per wave record, a count and
  // 4 bytes per mask integer, then length and data of the picture and of the sound name. Each name
  // marks where its section's count or length starts, except weather, which marks the record
  // itself. A change to the layout must be repeated here.
  const size_t header = HeaderEnd(base);
  const size_t waves = header + 4;
  const size_t mask = waves + 4 * 32;
  const size_t picture = mask + 4 + 4 * base.RegionRuns.size();
  const size_t weather = picture + 4 + base.Picture.size() + 4 + base.SoundFile.size();
  // Keeps the first n bytes; n must not exceed the size of the good file.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
  // Works on a copy, so every case differs from the good file in one place.
  auto withInt = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    PutInt(b, at, v);
    return b;
  };
  // Copies eight characters without looking for an end, so the text passed in must have at least
  // that many.
  auto signature = [&](const char* sig) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data(), sig, 8);
    return b;
  };
  // Skips the 4-byte length and spoils the first two data bytes. The length stays right, so the
  // file reads to its end and the failure comes from the JPEG decoder.
  std::vector<uint8_t> badJpeg = good;
  std::memset(badJpeg.data() + picture + 4, 0x00, 2);  // no start-of-image marker

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;  // expected text, or its prefix when it ends with '#'
  };
  // Cutting at 14 leaves two of the four title characters, and waves + 40 ends eight bytes into
  // the second record. The mask's first two integers are its width and height, at mask + 4 and
  // mask + 8. A count of 0x40000000 times 4 bytes is 2 to the power 32, which wraps to 0 in 32
  // bits, so the length check has to hold for such products.
  const std::vector<Case> cases = {
      {"last signature character", signature("CV060698"), "Incorrect Project File!"},
      {"signature letter case", signature("cv060697"), "Incorrect Project File!"},
      {"shorter than the signature", cut(5), "Read beyond end of file"},
      {"empty file", {}, "Read beyond end of file"},
      {"ends inside the title", cut(14), "Read beyond end of file"},
      {"ends after the thumbnail", cut(header), "Read beyond end of file"},
      {"ends inside the wave records", cut(waves + 40), "Read beyond end of file"},
      {"ends inside the mask", cut(mask + 10), "Read beyond end of file"},
      {"ends inside the picture", cut(picture + 50), "Read beyond end of file"},
      {"ends inside the weather", cut(weather + 20), "Read beyond end of file"},
      {"negative title length", withInt(8, -1), "Read beyond end of file"},
      {"title longer than the file", withInt(8, 0x7FFFFFF0), "Read beyond end of file"},
      {"negative thumbnail length", withInt(header - base.Thumbnail.size() - 4, -5), "Read beyond end of file"},
      {"huge wave count", withInt(header, 0x7FFFFFFF), "Read beyond end of file"},
      {"negative mask count", withInt(mask, -2), "Read beyond end of file"},
      {"huge mask count", withInt(mask, 0x40000000), "Read beyond end of file"},
      {"picture longer than the file", withInt(picture, 0x7FFFFFFF), "Read beyond end of file"},
      {"negative mask width", withInt(mask + 4, -16), "Incorrect Project File!"},
      {"mask height above 32767", withInt(mask + 8, 32768), "Incorrect Project File!"},
      {"corrupt picture JPEG", badJpeg, "JPEG error #"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    cvtest::TempDir dir;
    std::string goodPath = WriteProject(dir, good, "good.cvp");
    std::string badPath = WriteProject(dir, tc.bytes, "bad.cvp");
    PictureProject p;
    // Speed is set on the project and does not come from the file. Neither the good nor the
    // failing load may reset it.
    p.SetSpeed(40);
    // Loading a good file first gives the failure something to clear. On a fresh project the
    // emptiness check would pass even if nothing were cleared.
    p.Load(goodPath);
    std::string err = LoadError(p, badPath);
    // Tests the prefix alone, since the rest of the message is the decoder's own. An expected
    // message must not be empty, because back() needs a character.
    if (tc.message.back() == '#') {
      EXPECT_EQ(err.rfind(tc.message, 0), 0u) << err;
    } else {
      EXPECT_EQ(err, tc.message);
    }
    ExpectEmptyContent(p);
    // The name still points to the last file that loaded, not to the one that failed.
    EXPECT_EQ(p.FileName, goodPath);
    EXPECT_EQ(p.Title, "Lake");
    EXPECT_EQ(p.SoundFile, "oceanwaves.wav");
    EXPECT_EQ(p.Speed, 40);
  }
}

// A project read from memory reads as the same file does, errors included; and the layer
// counts taken from the runs equal those of the mask the runs make, for runs that overrun,
// fall short, are negative or carry codes without a layer.
TEST(TProjectTest, MemoryReadsMatchTheFileAndLayersCountWithoutAMask) {
  struct Case {
    const char* name;
    std::vector<int32_t> runs;
  };
  // In the second case 51 gives five pixels of layer 1, and the huge run is clipped to the seven
  // that remain of 12. In the third, 32 and 13 fill four pixels, and the other eight count as
  // having no layer.
  const Case cases[] = {
      {"all four layers", {16, 12, 1000, 201, 202, 203, 204, 120}},
      {"runs past the last pixel", {4, 3, 51, 2000000002}},
      {"runs that fall short", {4, 3, 32, 13}},
      {"negative, zero and tiny runs", {4, 3, -51, 0, 7, 34, 41}},
      {"codes without a layer", {4, 3, 25, 36, 47, 58, 69}},
      {"no pixels", {0, 12, 50}},
      {"width and height only", {5, 2}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CvpContent c = Sample();
    c.RegionRuns = tc.runs;
    const std::vector<uint8_t> bytes = cv::CvpBytes(c);
    cvtest::TempDir dir;
    cv::ProjectFileReader fromFile, fromMemory;
    fromFile.LoadAll(WriteProject(dir, bytes));
    fromMemory.LoadAll(bytes);
    cv::Bitmap32 mask;
    fromFile.GetRegionMask(mask);
    std::array<int64_t, 5> counted{};
    // RegionCodeOf yields 0 for colours without a layer, so the index stays within the five
    // counters. Counter 0 also collects the pixels that no run reached.
    for (size_t i = 0; i < mask.PixelCount(); ++i) ++counted[static_cast<size_t>(cv::RegionCodeOf(mask.Data()[i]))];
    // The counts come from the reader fed from memory, the mask from the one fed from the file, so
    // this line compares both ways of loading as well as both ways of counting.
    EXPECT_EQ(fromMemory.RegionLayerPixels(), counted);
    EXPECT_EQ(fromMemory.RegionRuns(), fromFile.RegionRuns());
    EXPECT_EQ(fromMemory.PictureData(), fromFile.PictureData());
    EXPECT_EQ(fromMemory.Title, "Lake");
    EXPECT_EQ(fromMemory.SoundFile, "oceanwaves.wav");
  }

  const std::vector<uint8_t> good = cv::CvpBytes(Sample());
  // The third entry ends right after the thumbnail. A header load of it succeeds and a full load
  // fails, so the comparison below covers agreement on success too.
  const std::vector<std::vector<uint8_t>> damaged = {
      {}, std::vector<uint8_t>(good.begin(), good.begin() + 5),
      std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(HeaderEnd(Sample()))),
      std::vector<uint8_t>(good.begin(), good.end() - 1010)};
  for (const std::vector<uint8_t>& bytes : damaged) {
    cvtest::TempDir dir;
    const std::string path = WriteProject(dir, bytes);
    for (const bool header : {false, true}) {
      // Every call gets a new reader, so nothing left over from one load can influence the error
      // of the next.
      auto error = [&](auto&& load) {
        try {
          cv::ProjectFileReader reader;
          load(reader);
        } catch (const std::exception& e) {
          return std::string(e.what());
        }
        return std::string("(no error)");
      };
      const std::string fileError = error([&](cv::ProjectFileReader& r) { header ? r.LoadHeader(path) : r.LoadAll(path); });
      const std::string memoryError = error([&](cv::ProjectFileReader& r) { header ? r.LoadHeader(bytes) : r.LoadAll(bytes); });
      EXPECT_EQ(memoryError, fileError) << bytes.size() << " bytes, header " << header;
    }
  }
}

TEST(TProjectTest, MissingOrUnreadableFile) {
  cvtest::TempDir dir;
  PictureProject p;
  EXPECT_EQ(LoadError(p, dir.file("absent.cvp")), "File not found");
  EXPECT_EQ(LoadError(p, dir.file("absent.cvp"), true), "File not found");
  // The message contains the system's own text for opening a directory, which is why only a part
  // of it is compared.
  EXPECT_NE(LoadError(p, dir.path().string()).find("Is a directory"), std::string::npos);
  ExpectEmptyContent(p);
}

// A header load must stop reading at the end of the thumbnail, so a file that ends there is
// complete for it. The same file fails a full load at the next read.
TEST(TProjectTest, HeaderLoadOfFileTruncatedAfterThumbnail) {
  cvtest::TempDir dir;
  CvpContent c = Sample();
  std::vector<uint8_t> bytes = cv::CvpBytes(c);
  bytes.resize(HeaderEnd(c));
  std::string path = WriteProject(dir, bytes);
  PictureProject p;
  p.LoadHeader(path);
  EXPECT_TRUE(p.Loaded);
  EXPECT_EQ(p.Title, "Lake");
  EXPECT_EQ(p.Text, c.Description);
  EXPECT_EQ(p.Thumbnail.Width(), 80);
  EXPECT_EQ(LoadError(p, path), "Read beyond end of file");
}

TEST(TProjectTest, HeaderLoadAfterFullLoadKeepsSoundFileAndEmptiesTheRest) {
  cvtest::TempDir dir;
  std::string first = WriteProject(dir, cv::CvpBytes(Sample()), "a.cvp");
  CvpContent other = Sample();
  other.Title = "Harbour";
  other.SoundFile = "gulls.wav";
  std::string second = WriteProject(dir, cv::CvpBytes(other), "b.cvp");
  PictureProject p;
  p.SetSpeed(50);
  p.Load(first);
  p.LoadHeader(second);
  EXPECT_TRUE(p.Loaded);
  EXPECT_EQ(p.FileName, second);
  EXPECT_EQ(p.Title, "Harbour");
  // The sound name is stored behind the picture, where a header load does not get. The project
  // therefore shows the new title with the old sound until the full load below brings in
  // gulls.wav.
  EXPECT_EQ(p.SoundFile, "oceanwaves.wav");
  EXPECT_TRUE(p.Picture.Empty());
  EXPECT_TRUE(p.RegionMask.Empty());
  EXPECT_EQ(p.GetWave(0), cv::WaveParams{});
  EXPECT_EQ(p.Weather, cv::WeatherParams{});
  EXPECT_EQ(p.Thumbnail.Width(), 80);
  EXPECT_EQ(p.Speed, 50);
  p.Load(second);
  EXPECT_EQ(p.SoundFile, "gulls.wav");
  EXPECT_EQ(p.Speed, 50);
}

// Reloading a project of the same size must not show anything of the previous content.
TEST(TProjectTest, ReloadOfSameSizeLeavesNoStalePixels) {
  cvtest::TempDir dir;
  CvpContent full = Sample();
  full.RegionRuns = {16, 12, 1921};  // every pixel in layer 1
  CvpContent partial = Sample();
  partial.RegionRuns = {16, 12, 52};  // five pixels in layer 2, the rest without layer
  partial.Picture = Jpeg(16, 12, 0xF0F0F0);
  PictureProject p;
  p.Load(WriteProject(dir, cv::CvpBytes(full), "full.cvp"));
  p.Load(WriteProject(dir, cv::CvpBytes(partial), "partial.cvp"));
  // Both projects have the same size, so buffers could be reused without clearing. Pixels from 5
  // on were layer 1 before and must now be empty. The old picture's red was about 0x30 and the new
  // one's is 0xF0, so the limit of 0xE0 allows for JPEG loss but not for an old pixel.
  for (int i = 0; i < 16 * 12; ++i) {
    ASSERT_EQ(p.RegionMask.Data()[i], cv::RegionPixelOf(i < 5 ? 2 : 0)) << i;
    ASSERT_GT(cv::RedOf(p.Picture.Data()[i]), 0xE0) << i;
  }
}

// Run decoding: each case lists the mask size, the runs and the expected layer code of
// every pixel, row by row.
TEST(RegionMaskTest, RunsDecodeRowByRow) {
  // The first two integers are width and height. Each later one is length * 10 + code: 70 is seven
  // pixels of code 0 and 41 four pixels of code 1. In a row of ten the second run thus fills the
  // last three pixels and the first of the next row.
  struct Case {
    const char* name;
    std::vector<int32_t> runs;
    std::vector<int> codes;  // empty: every pixel code 0
  };
  const std::vector<Case> cases = {
      {"run crosses the row end", {10, 2, 70, 41},
       {0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"only width and height", {3, 2}, {}},
      {"zero-length and negative runs write nothing", {3, 1, 5, -12, 13, 22}, {3, 2, 2}},
      {"codes 5 to 9 mean no layer", {5, 1, 15, 16, 17, 18, 19}, {}},
      {"surplus runs are dropped", {2, 2, 31, 92, 1000000004}, {1, 1, 1, 2}},
      {"runs ending exactly at the last pixel", {2, 2, 43}, {3, 3, 3, 3}},
      {"short runs leave the rest without layer", {4, 1, 24}, {4, 4, 0, 0}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    cvtest::TempDir dir;
    CvpContent c = Sample();
    // The picture stays 16 x 12 while the mask takes the size in the runs. Loading must accept
    // this difference, as the mask's size comes from its own first two integers.
    c.RegionRuns = tc.runs;
    PictureProject p;
    p.Load(WriteProject(dir, cv::CvpBytes(c)));
    const cv::Bitmap32& m = p.RegionMask;
    ASSERT_EQ(m.Width(), tc.runs[0]);
    ASSERT_EQ(m.Height(), tc.runs[1]);
    for (int i = 0; i < m.Width() * m.Height(); ++i) {
      int want = tc.codes.empty() ? 0 : tc.codes[static_cast<size_t>(i)];
      EXPECT_EQ(m.Data()[i], cv::RegionPixelOf(want)) << "pixel " << i;
    }
  }
}

TEST(RegionMaskTest, WideRunExample) {
  // 773 pixels without layer, then 19 of layer 1, over one 792-pixel row.
  cvtest::TempDir dir;
  CvpContent c = Sample();
  // Long runs keep the same coding: 7730 / 10 is 773 with code 0, and 191 is 19 with code 1.
  // Pixels 772 and 773 lie on either side of the border.
  c.RegionRuns = {792, 1, 7730, 191};
  PictureProject p;
  p.Load(WriteProject(dir, cv::CvpBytes(c)));
  EXPECT_EQ(p.RegionMask.Pixel(772, 0), 0u);
  EXPECT_EQ(p.RegionMask.Pixel(773, 0), 0x000000FFu);
  EXPECT_EQ(p.RegionMask.Pixel(791, 0), 0x000000FFu);
}

// Codes 5 to 9 get the pixel value of no layer, so the way back gives 0 for them.
TEST(RegionMaskTest, PixelValuesMapBackToLayerCodes) {
  for (int code = 0; code <= 9; ++code) {
    EXPECT_EQ(cv::RegionCodeOf(cv::RegionPixelOf(code)), code <= 4 ? code : 0) << code;
  }
  EXPECT_EQ(cv::RegionCodeOf(0x00FFFFFF), 0);
  // This is the colour of layer 1 with the alpha byte set. The whole 32-bit value has to match, so
  // mask pixels must keep alpha 0 or they lose their layer.
  EXPECT_EQ(cv::RegionCodeOf(0xFF0000FF), 0);
}

// The writer's run coding is the reader's inverse on any mask, including stray colours.
TEST(RegionMaskTest, EncodeRegionRunsRoundTrips) {
  cv::Bitmap32 mask(37, 11);
  uint32_t seed = 12345;
  for (size_t i = 0; i < mask.PixelCount(); ++i) {
    // A fixed seed makes the same mask on every run, and unsigned arithmetic wraps in a defined
    // way. The code is taken from the upper bits because the low bits of such a generator repeat
    // after short periods.
    seed = seed * 1103515245u + 12345u;
    int code = static_cast<int>((seed >> 16) % 7);  // 5 and 6: stray colours
    mask.Data()[i] = code <= 4 ? cv::RegionPixelOf(code) : 0x00123456u * static_cast<uint32_t>(code);
    // Copying the left neighbour at every ninth pixel makes runs of two or more certain. Pixel 0
    // has no neighbour and is left out.
    if (i % 9 == 0 && i > 0) mask.Data()[i] = mask.Data()[i - 1];  // some longer runs
  }
  cvtest::TempDir dir;
  CvpContent c = Sample();
  c.RegionRuns = cv::EncodeRegionRuns(mask);
  PictureProject p;
  p.Load(WriteProject(dir, cv::CvpBytes(c)));
  ASSERT_EQ(p.RegionMask.Width(), 37);
  for (size_t i = 0; i < mask.PixelCount(); ++i) {
    // The expected value goes through the code and back, because a stray colour is written as no
    // layer and cannot return as itself.
    ASSERT_EQ(p.RegionMask.Data()[i], cv::RegionPixelOf(cv::RegionCodeOf(mask.Data()[i]))) << i;
  }
}

// The alpha byte of the pixels never reaches a project file: the picture and thumbnail
// streams, and so the whole file, are the bytes made from the same colours with alpha 0, as
// projects were written before pixels were opaque.
TEST(TProjectTest, WrittenFileIgnoresTheAlphaByte) {
  cv::Bitmap32 opaque(97, 61), transparent(97, 61), mask(97, 61, cv::RegionPixelOf(0));
  for (size_t i = 0; i < opaque.PixelCount(); ++i) {
    // The multiplier is odd, so the low 24 bits differ for all 5,917 pixels. The picture is full
    // of detail, and a change in any channel would be likely to alter the encoded stream.
    transparent.Data()[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    opaque.Data()[i] = cv::Opaque(transparent.Data()[i]);
    if (i % 7 == 0) mask.Data()[i] = cv::RegionPixelOf(static_cast<int>(i % 5));
  }
  const std::array<cv::WaveParams, 4> waves{};
  // Mask, waves and the last argument are the same in both calls, so a differing byte can come
  // only from the alpha of the picture.
  EXPECT_EQ(cv::CvpBytes(cv::MakeCvpContent(opaque, mask, waves, {})),
            cv::CvpBytes(cv::MakeCvpContent(transparent, mask, waves, {})));
}

}  // namespace
