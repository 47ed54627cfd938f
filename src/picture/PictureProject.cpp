#include "picture/PictureProject.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "image/ByteStream.h"
#include "image/JpegCodec.h"
#include "platform/Error.h"
#include "platform/Platform.h"

namespace cv {
namespace {

constexpr const char* kIncorrectFile = CV_TR_NOOP("Error", "Incorrect Project File!");
constexpr const char* kReadBeyondEnd = CV_TR_NOOP("Error", "Read beyond end of file");

}  // namespace

bool IsPictureProjectPath(const std::string& path) { return UpperExtension(path) == ".CVP"; }

// ---- ProjectStream -------------------------------------------------------------------------

ProjectStream::ProjectStream(const std::string& fileName, int mode) {
  file_ = std::fopen(fileName.c_str(), mode == 1 ? "rb" : "wb");
  if (!file_) {
    if (errno == ENOENT && mode == 1) throw Error(CV_TR_NOOP("Error", "File not found"));
    throw Error::Format(CV_TR_NOOP("Error", "Cannot open file \"%1\". %2"), {fileName, std::strerror(errno)});
  }
  if (mode == 1) {
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
      int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      std::fclose(file_);
      file_ = nullptr;
      throw Error::Format(CV_TR_NOOP("Error", "Cannot open file \"%1\". %2"), {fileName, std::strerror(err)});
    }
    size_ = st.st_size;
  }
}

ProjectStream::ProjectStream(std::span<const uint8_t> bytes) {
  size_ = static_cast<int64_t>(bytes.size());
  // No stream is needed for nothing: every read of an empty file fails before it reads.
  if (bytes.empty()) return;
  file_ = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (!file_) throw Error(std::string("Cannot read the project: ") + std::strerror(errno));
}

ProjectStream::~ProjectStream() {
  if (file_) std::fclose(file_);
}

int64_t ProjectStream::Remaining() const { return size_ - pos_; }

void ProjectStream::ReadBlock(void* dest, size_t n) {
  if (n == 0) return;
  if (static_cast<int64_t>(n) > Remaining() || std::fread(dest, 1, n, file_) != n) {
    throw Error(kReadBeyondEnd);
  }
  pos_ += static_cast<int64_t>(n);
}

int32_t ProjectStream::ReadInt() {
  std::array<uint8_t, 4> b;
  ReadBlock(b.data(), b.size());
  return ByteStream(b, kReadBeyondEnd).I32();
}

std::string ProjectStream::ReadFixed(size_t n) {
  assert(n <= 8);
  char buf[8];
  ReadBlock(buf, n);
  return std::string(buf, n);
}

void ProjectStream::ReadToStream(std::vector<uint8_t>& stream, int64_t n) {
  // Check before allocating: a hostile count must not become a huge allocation.
  if (n < 0 || n > Remaining()) throw Error(kReadBeyondEnd);
  stream.resize(static_cast<size_t>(n));
  ReadBlock(stream.data(), static_cast<size_t>(n));
}

void ProjectStream::WriteBlock(const void* src, size_t n) {
  if (n && std::fwrite(src, 1, n, file_) != n) {
    throw Error::Format(CV_TR_NOOP("Error", "Stream write error: %1"), {std::strerror(errno)});
  }
  pos_ += static_cast<int64_t>(n);
  size_ = std::max(size_, pos_);
}

void ProjectStream::WriteInt(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  WriteBlock(b, 4);
}

// ---- ProjectFileReader -----------------------------------------------------------------------

namespace {

std::string ReadText(ProjectStream& in) {
  int32_t n = in.ReadInt();
  if (n < 0 || n > in.Remaining()) throw Error(kReadBeyondEnd);
  std::string s(static_cast<size_t>(n), '\0');
  in.ReadBlock(s.data(), s.size());
  return s;
}

// The 32-byte wave layer record, field by field in file order.
WaveParams ReadWave(ProjectStream& file) {
  std::array<uint8_t, 32> raw;
  file.ReadBlock(raw.data(), raw.size());
  ByteStream in(raw, kReadBeyondEnd);
  WaveParams w;
  w.Amplitude = in.I32();
  w.Cycles = in.I32();
  w.PhaseStep = in.I32();
  w.Forward = in.I32();
  w.Horizontal = in.U8();
  w.Vertical = in.U8();
  w.Perspective = in.U8();
  w.Reserved1 = in.U8();
  w.CycleDegrees = in.I32();
  w.Jitter = in.I32();
  w.Reserved2 = in.I32();
  return w;
}

// The 24-byte weather record.
WeatherParams ReadWeather(ProjectStream& file) {
  std::array<uint8_t, 24> raw;
  file.ReadBlock(raw.data(), raw.size());
  ByteStream in(raw, kReadBeyondEnd);
  WeatherParams w;
  w.Kind = in.I32();
  w.Count = in.I32();
  w.SpeedLevel = in.I32();
  w.Angle = in.I32();
  w.DropLength = in.I32();
  w.Reserved = in.I32();
  return w;
}

}  // namespace

ProjectFileReader::ProjectFileReader() = default;
ProjectFileReader::~ProjectFileReader() = default;

void ProjectFileReader::ReadHeaderFields(ProjectStream& in) {
  if (in.ReadFixed(8) != kCvpSignature) throw Error(kIncorrectFile);
  Title = ReadText(in);
  Description = ReadText(in);
  in.ReadToStream(thumbnail_, in.ReadInt());
}

void ProjectFileReader::LoadHeader(const std::string& fileName) {
  ProjectStream in(fileName, 1);
  ReadHeaderFields(in);
}

void ProjectFileReader::LoadHeader(std::span<const uint8_t> bytes) {
  ProjectStream in(bytes);
  ReadHeaderFields(in);
}

void ProjectFileReader::LoadAll(const std::string& fileName) {
  ProjectStream in(fileName, 1);
  ReadAllFields(in);
}

void ProjectFileReader::LoadAll(std::span<const uint8_t> bytes) {
  ProjectStream in(bytes);
  ReadAllFields(in);
}

void ProjectFileReader::ReadAllFields(ProjectStream& in) {
  ReadHeaderFields(in);

  // The model has exactly four layers; records beyond them are read and dropped so a
  // file with more stays readable.
  storedWaveCount_ = in.ReadInt();
  for (int32_t i = 0; i < storedWaveCount_; ++i) {
    const WaveParams rec = ReadWave(in);
    if (i < 4) waves_[static_cast<size_t>(i)] = rec;
  }

  int32_t m = in.ReadInt();
  if (m < 0 || int64_t{m} * 4 > in.Remaining()) throw Error(kReadBeyondEnd);
  std::vector<uint8_t> runBytes;
  in.ReadToStream(runBytes, int64_t{m} * 4);
  ByteStream runs(runBytes, kReadBeyondEnd);
  regionRuns_.resize(static_cast<size_t>(m));
  for (int32_t& v : regionRuns_) v = runs.I32();
  // Without width and height there is no mask; a negative or absurd size is no mask either.
  if (m < 2 || regionRuns_[0] < 0 || regionRuns_[1] < 0 || regionRuns_[0] > kMaxMaskSide ||
      regionRuns_[1] > kMaxMaskSide ||
      int64_t{regionRuns_[0]} * regionRuns_[1] > kMaxImagePixels) {
    throw Error(kIncorrectFile);
  }

  in.ReadToStream(picture_, in.ReadInt());
  SoundFile = ReadText(in);
  weather_ = ReadWeather(in);
}

void ProjectFileReader::GetPicture(Bitmap32& bmp) const { DecodeJpegInto(picture_, bmp); }

void ProjectFileReader::GetThumbnail(Bitmap32& bmp) const { DecodeJpegInto(thumbnail_, bmp); }

void ProjectFileReader::GetRegionMask(Bitmap32& bmp) const {
  if (regionRuns_.size() < 2) {
    bmp.Clear();
    return;
  }
  const int w = regionRuns_[0];
  const int h = regionRuns_[1];
  // Pixels the runs do not reach keep the fresh value 0; a bitmap of the right size is
  // reused without clearing it first.
  if (bmp.Width() != w || bmp.Height() != h || w <= 0 || h <= 0) bmp.SetSize(w, h);
  if (bmp.Empty()) return;
  // Runs continue from one row into the next, so the mask is one flat pixel sequence;
  // runs beyond width x height pixels are dropped.
  uint32_t* px = bmp.Data();
  const int64_t total = int64_t{w} * h;
  int64_t pos = 0;
  for (size_t i = 2; i < regionRuns_.size() && pos < total; ++i) {
    const int32_t v = regionRuns_[i];
    const int64_t count = v / 10;  // a negative value writes nothing
    if (count <= 0) continue;
    const int64_t n = std::min(count, total - pos);
    std::fill_n(px + pos, n, RegionPixelOf(v % 10));
    pos += n;
  }
  std::fill_n(px + pos, total - pos, RegionPixelOf(0));
}

std::array<int64_t, 5> ProjectFileReader::RegionLayerPixels() const {
  std::array<int64_t, 5> pixels{};
  if (regionRuns_.size() < 2 || regionRuns_[0] <= 0 || regionRuns_[1] <= 0) return pixels;
  // The walk of GetRegionMask, counting instead of filling.
  const int64_t total = int64_t{regionRuns_[0]} * regionRuns_[1];
  int64_t pos = 0;
  for (size_t i = 2; i < regionRuns_.size() && pos < total; ++i) {
    const int32_t v = regionRuns_[i];
    const int64_t count = v / 10;
    if (count <= 0) continue;
    const int64_t n = std::min(count, total - pos);
    pixels[static_cast<size_t>(RegionCodeOf(RegionPixelOf(v % 10)))] += n;
    pos += n;
  }
  pixels[0] += total - pos;
  return pixels;
}

void RegionRunRows::Next(uint8_t* line) {
  const int w = runs_[0];
  const int64_t total = int64_t{w} * runs_[1];
  for (int x = 0; x < w;) {
    while (left_ == 0 && run_ < runs_.size()) {
      const int32_t v = runs_[run_++];
      left_ = v / 10 > 0 ? v / 10 : 0;  // a negative value writes nothing
      code_ = RegionCodeOf(RegionPixelOf(v % 10));
    }
    if (left_ == 0) code_ = 0, left_ = total;  // past the runs: no layer
    const int n = static_cast<int>(std::min<int64_t>(left_, w - x));
    std::fill_n(line + x, n, static_cast<uint8_t>(code_));
    x += n;
    left_ -= n;
  }
}

void ProjectFileReader::GetLayerCodes(std::vector<uint8_t>& codes, int W, int H) const {
  codes.assign(static_cast<size_t>(std::max(W, 0)) * static_cast<size_t>(std::max(H, 0)), 0);
  if (regionRuns_.size() < 2 || W <= 0 || H <= 0) return;
  const int w = regionRuns_[0], h = regionRuns_[1];
  if (w <= 0 || h <= 0) return;
  std::vector<int> xs(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) xs[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * w / W);
  // The runs are one flat pixel sequence across rows (GetRegionMask); the mask's rows are made
  // one at a time, in order, and each is stretched into the rows that pick it.
  std::vector<uint8_t> line(static_cast<size_t>(w));
  RegionRunRows rows(regionRuns_);
  int y = 0;
  for (int r = 0; r < h && y < H; ++r) {
    rows.Next(line.data());
    for (; y < H && static_cast<int>(int64_t{y} * h / H) == r; ++y) {
      uint8_t* out = codes.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
      for (int x = 0; x < W; ++x) out[x] = line[static_cast<size_t>(xs[static_cast<size_t>(x)])];
    }
  }
}

void ProjectFileReader::GetWaves(std::array<WaveParams, 4>& waves) const { waves = waves_; }

void ProjectFileReader::GetWeather(WeatherParams& weather) const { weather = weather_; }

// ---- PictureProject --------------------------------------------------------------------------

void PictureProject::ResetMembers() {
  Loaded = false;
  Picture.Clear();
  Thumbnail.Clear();
  RegionMask.Clear();
  LayerCodes.clear();
  LayerCodesWidth = LayerCodesHeight = 0;
  Waves = {};
  Weather = {};
}

// A load gives every member new content or, when it fails, leaves them all fresh. The pixel
// storage of the bitmaps is not freed in between: the next picture of the same size is
// decoded straight into it, which saves faulting in fresh pages (on some machines that
// costs as much as the decode itself) and clearing pixels that are overwritten anyway.
void PictureProject::Load(const std::string& fileName) {
  Loaded = false;
  LayerCodes.clear();
  LayerCodesWidth = LayerCodesHeight = 0;
  try {
    ProjectFileReader loader;
    loader.LoadAll(fileName);
    // The pictures first: a picture that fails then never costs the mask, which a few bytes
    // of runs can make hundreds of megabytes large.
    loader.GetPicture(Picture);
    loader.GetThumbnail(Thumbnail);
    loader.GetRegionMask(RegionMask);
    TakeRecords(loader, fileName);
  } catch (...) {
    ResetMembers();
    throw;
  }
  Loaded = true;
}

void PictureProject::TakeRecords(const ProjectFileReader& loader, const std::string& fileName) {
  loader.GetWaves(Waves);
  loader.GetWeather(Weather);
  FileName = fileName;
  Title = loader.Title;
  Text = loader.Description;
  SoundFile = loader.SoundFile;
}

void PictureProject::LoadWithoutPictures(const std::string& fileName, ProjectFileReader& loader) {
  ResetMembers();
  try {
    loader.LoadAll(fileName);
    loader.GetThumbnail(Thumbnail);
    TakeRecords(loader, fileName);
  } catch (...) {
    ResetMembers();
    throw;
  }
  Loaded = true;
}

void PictureProject::LoadHeader(const std::string& fileName) {
  ResetMembers();
  try {
    ProjectFileReader loader;
    loader.LoadHeader(fileName);
    loader.GetThumbnail(Thumbnail);
    FileName = fileName;
    Title = loader.Title;
    Text = loader.Description;
  } catch (...) {
    ResetMembers();
    throw;
  }
  Loaded = true;
}

}  // namespace cv
