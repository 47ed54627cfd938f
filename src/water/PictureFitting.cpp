#include "water/PictureFitting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/Bitmap32.h"
#include "image/JpegCodec.h"
#include "image/JpegRows.h"
#include "image/Resample.h"
#include "water/WaterMath.h"
#include "water/WorkerPool.h"

namespace cv {
namespace {

int32_t ToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

namespace {

// The fitted size and the wave layers scaled to it, for a picture of w x h.
void FitSizeAndWaves(bool proportional, PictureProject& project, int w, int h, int& W, int& H) {
  if (proportional) {
    const double r = static_cast<double>(w) / h;
    if (w > int64_t{h} * W / H) H = static_cast<int>(std::max<int64_t>(1, RoundHalfEven(W / r)));
    else W = static_cast<int>(std::max<int64_t>(1, RoundHalfEven(r * H)));
  }
  for (int i = 0; i < 4; ++i) {
    WaveParams& wave = project.GetWave(i);
    wave.Amplitude = ToInt32(RoundHalfEven(static_cast<double>(wave.Amplitude) * W / w));
    // Jitter is an exclusive bound (shifts 0 .. Jitter - 1): the largest shift is the length
    // that scales, so a layer without shifts (Jitter 0 or 1) stays without them.
    if (wave.Jitter > 1) wave.Jitter = ToInt32(RoundHalfEven(static_cast<double>(wave.Jitter - 1) * H / h) + 1);
  }
}

}  // namespace

bool FitPrefilters(WaterQuality quality, int w, int h, int W, int H) {
  return quality == WaterQuality::Smooth && W > 0 && H > 0 && (w > int64_t{W} * 2 || h > int64_t{H} * 2);
}

template <class T>
void MajorityReduce(const T* src, int w, int h, T* dst, int W, int H) {
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  // The few values met in one area, with how many of its pixels hold each; a mask holds
  // five layer values, so the list stays short.
  std::vector<std::pair<T, int64_t>> seen;
  for (int y = 0; y < H; ++y) {
    const int y0 = static_cast<int>(int64_t{y} * h / H);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * h / H));
    T* out = dst + static_cast<size_t>(y) * static_cast<size_t>(W);
    for (int x = 0; x < W; ++x) {
      const int x0 = static_cast<int>(int64_t{x} * w / W);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * w / W));
      seen.clear();
      for (int sy = y0; sy < y1; ++sy) {
        const T* row = src + static_cast<size_t>(sy) * static_cast<size_t>(w);
        for (int sx = x0; sx < x1; ++sx) {
          auto it = std::find_if(seen.begin(), seen.end(), [v = row[sx]](const auto& e) { return e.first == v; });
          if (it == seen.end()) seen.emplace_back(row[sx], 1);
          else ++it->second;
        }
      }
      // The first of the largest counts: max_element keeps the earliest on a tie.
      out[x] = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                 return a.second < b.second;
               })->first;
    }
  }
}

template void MajorityReduce<uint8_t>(const uint8_t*, int, int, uint8_t*, int, int);
template void MajorityReduce<uint32_t>(const uint32_t*, int, int, uint32_t*, int, int);

namespace {

// The layer codes of a project file's region runs (w, h, then one flat pixel sequence across
// the rows, as ProjectFileReader::GetLayerCodes reads them) reduced to W x H as MajorityReduce
// reduces the mask they stand for, from one mask row at a time: the mask is never held whole.
// The areas of two destination rows (or columns) are the same or apart, never partly shared,
// so the rows that share one area are made together once its last row is in.
void MajorityReduceRuns(const std::vector<int32_t>& runs, int W, int H, std::vector<uint8_t>& codes) {
  codes.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
  const int w = runs[0], h = runs[1];
  std::vector<int> x0(static_cast<size_t>(W)), x1(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    x0[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * w / W);
    x1[static_cast<size_t>(x)] = std::max(x0[static_cast<size_t>(x)] + 1, static_cast<int>(int64_t{x + 1} * w / W));
  }
  // For each destination pixel of the rows being made: how many of its pixels hold each code,
  // and in which order the codes were first met (the tie goes to the first).
  constexpr int kCodes = 5;
  std::vector<int32_t> count(static_cast<size_t>(W) * kCodes, 0), rank(static_cast<size_t>(W) * kCodes, -1);
  std::vector<int32_t> met(static_cast<size_t>(W), 0);
  std::vector<uint8_t> line(static_cast<size_t>(w)), made(static_cast<size_t>(W));
  RegionRunRows rows(runs);
  int y = 0;  // the first destination row not yet made
  for (int r = 0; r < h && y < H; ++r) {
    rows.Next(line.data());
    const int y0 = static_cast<int>(int64_t{y} * h / H);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * h / H));
    if (r < y0) continue;
    for (int x = 0; x < W; ++x) {
      const size_t xo = static_cast<size_t>(x);
      for (int sx = x0[xo]; sx < x1[xo]; ++sx) {
        const size_t i = xo * kCodes + line[static_cast<size_t>(sx)];
        if (rank[i] < 0) rank[i] = met[xo]++;
        ++count[i];
      }
    }
    if (r != y1 - 1) continue;
    for (int x = 0; x < W; ++x) {
      const size_t base = static_cast<size_t>(x) * kCodes;
      int best = -1;
      for (int c = 0; c < kCodes; ++c) {
        if (rank[base + c] < 0) continue;
        if (best < 0 || count[base + c] > count[base + best] ||
            (count[base + c] == count[base + best] && rank[base + c] < rank[base + best]))
          best = c;
      }
      made[static_cast<size_t>(x)] = static_cast<uint8_t>(std::max(best, 0));
      std::fill_n(count.begin() + static_cast<std::ptrdiff_t>(base), kCodes, 0);
      std::fill_n(rank.begin() + static_cast<std::ptrdiff_t>(base), kCodes, -1);
      met[static_cast<size_t>(x)] = 0;
    }
    // Every destination row of this area (several where the mask grows).
    for (; y < H && static_cast<int>(int64_t{y} * h / H) == y0 &&
           std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * h / H)) == y1;
         ++y)
      std::copy(made.begin(), made.end(), codes.begin() + static_cast<std::ptrdiff_t>(y) * W);
  }
}

}  // namespace

Bitmap32 MajorityReduce(const Bitmap32& mask, int W, int H) {
  if (mask.Empty() || W <= 0 || H <= 0) return Bitmap32();
  Bitmap32 out(W, H);
  MajorityReduce(mask.Data(), mask.Width(), mask.Height(), out.Data(), W, H);
  return out;
}

void FitProject(bool proportional, PictureProject& project, int W, int H, bool stretchMask, WorkerPool* pool,
                WaterQuality quality) {
  const int w = project.Picture.Width(), h = project.Picture.Height();
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  FitSizeAndWaves(proportional, project, w, h, W, H);
  const bool prefilter = FitPrefilters(quality, w, h, W, H);
  // The fitted pixels replace the picture's, so the old and new sizes are never held twice
  // over (peak memory of a load at 4K).
  Bitmap32 sized(W, H);
  if (prefilter) AreaResizeOn(pool, project.Picture, sized);
  else SmoothResizeOn(pool, project.Picture, sized);
  project.Picture = std::move(sized);
  if (prefilter) project.RegionMask = MajorityReduce(project.RegionMask, W, H);
  else if (stretchMask) project.RegionMask = Bitmap32::StretchNearest(project.RegionMask, W, H);
}

void LoadProjectFitted(PictureProject& project, const std::string& fileName, bool proportional, int W, int H,
                       WorkerPool* pool, WaterQuality quality) {
  ProjectFileReader reader;
  project.LoadWithoutPictures(fileName, reader);
  try {
    const JpegInfo info = ReadJpegInfo(reader.PictureData());
    const bool fit = W > 0 && H > 0 && info.width > 0 && info.height > 0;
    if (fit) FitSizeAndWaves(proportional, project, info.width, info.height, W, H);
    else W = info.width, H = info.height;
    const bool prefilter = fit && FitPrefilters(quality, info.width, info.height, W, H);
    if (prefilter && int64_t{info.width} * info.height <= int64_t{W} * H) {
      // Reduced on one axis only, and no larger than the screen: decoded whole.
      Bitmap32 whole = DecodeJpeg(reader.PictureData());
      project.Picture.SetSize(W, H);
      AreaResizeOn(pool, whole, project.Picture);
    } else if (prefilter) {
      // Area averaged row by row as it is decoded: its full size is never held.
      std::unique_ptr<AreaRowResizer> resizer;
      DecodeJpegRows(
          reader.PictureData(),
          [&](int width, int height) {
            project.Picture.SetSize(W, H);
            resizer = std::make_unique<AreaRowResizer>(width, height, project.Picture);
          },
          [&](const uint32_t* row) { resizer->Add(row); });
    } else if (int64_t{info.width} * info.height <= int64_t{W} * H) {
      // A picture no larger than the screen: decoded whole, as small as the fitted one, and
      // resized in bands on the pool.
      Bitmap32 whole = DecodeJpeg(reader.PictureData());
      project.Picture.SetSize(W, H);
      SmoothResizeOn(pool, whole, project.Picture);
    } else {
      // Larger: the picture comes row by row into the fitted size; its full size is never held.
      std::unique_ptr<SmoothRowResizer> resizer;
      DecodeJpegRows(
          reader.PictureData(),
          [&](int width, int height) {
            project.Picture.SetSize(W, H);
            resizer = std::make_unique<SmoothRowResizer>(width, height, project.Picture);
          },
          [&](const uint32_t* row) { resizer->Add(row); });
    }
    // The codes at the smaller of the mask's own size and the picture's: a renderer stretches
    // them to the picture as it reads them (SetStretchMask), picking the same mask pixels.
    const std::vector<int32_t>& runs = reader.RegionRuns();
    const bool ownSize = runs.size() >= 2 && runs[0] > 0 && runs[1] > 0;
    int codesW = W, codesH = H;
    if (ownSize && int64_t{runs[0]} * runs[1] <= int64_t{W} * H) codesW = runs[0], codesH = runs[1];
    if (prefilter && ownSize) {
      // Reduced with the picture, to its size, a mask row at a time.
      codesW = W, codesH = H;
      MajorityReduceRuns(runs, W, H, project.LayerCodes);
    } else {
      reader.GetLayerCodes(project.LayerCodes, codesW, codesH);
    }
    project.LayerCodesWidth = codesW;
    project.LayerCodesHeight = codesH;
  } catch (...) {
    const int32_t speed = project.Speed;
    project = PictureProject();
    project.Speed = speed;
    throw;
  }
}

namespace {

struct ResizeJob {
  const Bitmap32* src;
  Bitmap32* dst;
  void (*rows)(const Bitmap32&, Bitmap32&, int, int);
};

void ResizeBand(void* context, int part, int parts) {
  auto* job = static_cast<ResizeJob*>(context);
  const int64_t h = job->dst->Height();
  job->rows(*job->src, *job->dst, static_cast<int>(h * part / parts), static_cast<int>(h * (part + 1) / parts));
}

void ResizeOn(WorkerPool* pool, const Bitmap32& src, Bitmap32& dst, void (*rows)(const Bitmap32&, Bitmap32&, int, int)) {
  if (!pool || pool->Threads() < 2 || dst.Height() < 64) {
    rows(src, dst, 0, dst.Height());
    return;
  }
  ResizeJob job{&src, &dst, rows};
  // Several bands per thread, claimed as threads come free, so a thread the system runs late
  // does not hold the rest up.
  pool->Run(&ResizeBand, &job, pool->Threads() * 4);
}

}  // namespace

void SmoothResizeOn(WorkerPool* pool, const Bitmap32& src, Bitmap32& dst) { ResizeOn(pool, src, dst, &SmoothResizeRows); }

void AreaResizeOn(WorkerPool* pool, const Bitmap32& src, Bitmap32& dst) { ResizeOn(pool, src, dst, &AreaResizeRows); }

}  // namespace cv
