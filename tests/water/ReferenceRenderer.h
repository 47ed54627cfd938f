// The water algorithm written plainly, pixel by pixel and row by row, as the yardstick the
// optimized renderer is compared with. Its phase is never bounded, and its row shifts are
// drawn from a generator seeded like the renderer's, in the same order.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"
#include "picture/PictureProject.h"
#include "water/WaterMath.h"
#include "water/RandomGenerator.h"

namespace cvtest {

class ReferenceRenderer {
 public:
  // Reset with the renderer's fixed seed; leaves the still picture in Output.
  void Reset(const cv::PictureProject& project, uint64_t seed) {
    project_ = &project;
    speed_ = project.Speed;
    const cv::Bitmap32& pic = project.Picture;
    const cv::Bitmap32& mask = project.RegionMask;
    w_ = pic.Width();
    h_ = pic.Height();
    Output.SetSize(w_, h_);
    cv::RandomGenerator random(seed);
    phase_.fill(0);
    map_.assign(static_cast<size_t>(w_) * h_, -1);
    top_.fill(50000);
    bottom_.fill(0);
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        const int code = (r < mask.Height() && c < mask.Width()) ? cv::RegionCodeOf(mask.Pixel(c, r)) : 0;
        if (code > 0) {
          if (r <= top_[code - 1]) top_[code - 1] = r;
          if (r >= bottom_[code - 1]) bottom_[code - 1] = r;
        }
        Map(r, c) = code - 1;
      }
    for (int L = 0; L < 4; ++L) {
      jitter_[L].assign(static_cast<size_t>(w_), 0);
      for (int c = 0; c < w_; ++c)
        jitter_[L][c] = project.Waves[L].Jitter > 0 ? random.Random(project.Waves[L].Jitter) : 0;
    }
    NextFrame();
    Output = pic;
  }

  void NextFrame() {
    const cv::Bitmap32& pic = project_->Picture;
    std::array<double, 4> amp{}, freq{}, ampStep{}, freqStep{};
    std::array<int64_t, 4> dy{}, dx{};
    for (int L = 0; L < 4; ++L) {
      const cv::WaveParams& wv = project_->Waves[L];
      amp[L] = wv.Amplitude;
      freq[L] = wv.Cycles / (360.0 / wv.CycleDegrees);
      if (wv.Perspective == 1) {
        amp[L] = 0;
        const int span = bottom_[L] - top_[L];
        if (span == 0) {
          ampStep[L] = wv.Amplitude;
          freqStep[L] = freq[L];
        } else {
          ampStep[L] = static_cast<double>(wv.Amplitude) / span;
          freqStep[L] = freq[L] / span;
        }
      }
    }
    for (int s = 0; s < h_; ++s) {
      for (int L = 0; L < 4; ++L) {
        const cv::WaveParams& wv = project_->Waves[L];
        if (wv.CycleDegrees <= 0 || s < top_[L] || s > bottom_[L]) continue;
        if (wv.Perspective == 1) {
          amp[L] = amp[L] + ampStep[L];
          freq[L] = freq[L] - freqStep[L] / 10;
        }
        const double x = (static_cast<double>(h_) - s) * freq[L] * 360 / h_ + static_cast<double>(phase_[L]);
        const int64_t n = cv::RoundHalfEven(x);
        dy[L] = cv::RoundHalfEven(cv::CosDeg(static_cast<double>(n % wv.CycleDegrees)) * amp[L]);
        dx[L] = cv::RoundHalfEven(cv::CosDeg(static_cast<double>(n % 360)) * amp[L]);
      }
      for (int i = 0; i < w_; ++i) {
        const int L = Map(s, i);
        if (L < 0) continue;
        const cv::WaveParams& wv = project_->Waves[L];
        if (wv.CycleDegrees <= 0) continue;  // a layer without a valid cycle stays still
        const int64_t j = jitter_[L][i];
        const int64_t c = Clamp(s - j, h_ - 1);
        const int64_t a = Clamp(wv.Vertical == 1 ? s - j + dy[L] : s - j, h_ - 1);
        const int64_t d = Clamp(wv.Horizontal == 1 ? i + dx[L] : i, w_ - 1);
        if (Map(c, d) == L && Map(a, d) == L) Output.SetPixel(i, static_cast<int>(c), pic.Pixel(static_cast<int>(d), static_cast<int>(a)));
      }
    }
    for (int L = 0; L < 4; ++L) {
      const cv::WaveParams& wv = project_->Waves[L];
      const int64_t k = cv::RoundHalfEven(wv.PhaseStep * (speed_ / 100.0));
      phase_[L] = wv.Forward != 0 ? phase_[L] + k : phase_[L] - k;
    }
  }

  // The mask's rows top..bottom changed: the layer map and the row ranges are made anew from
  // the whole mask, and Output's rows from top minus the largest row shift down to bottom
  // show the still picture.
  void MaskChanged(int top, int bottom) {
    const cv::Bitmap32& mask = project_->RegionMask;
    top_.fill(50000);
    bottom_.fill(0);
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        const int code = (r < mask.Height() && c < mask.Width()) ? cv::RegionCodeOf(mask.Pixel(c, r)) : 0;
        if (code > 0) {
          if (r <= top_[code - 1]) top_[code - 1] = r;
          if (r >= bottom_[code - 1]) bottom_[code - 1] = r;
        }
        Map(r, c) = code - 1;
      }
    int32_t shift = 0;
    for (int L = 0; L < 4; ++L)
      for (int32_t j : jitter_[L]) shift = std::max(shift, j);
    for (int r = std::max(0, top - shift); r <= std::min(bottom, h_ - 1); ++r)
      for (int c = 0; c < w_; ++c) Output.SetPixel(c, r, project_->Picture.Pixel(c, r));
  }
  int64_t Phase(int L) const { return phase_[L]; }
  cv::Bitmap32 Output;

 private:
  static int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }
  int& Map(int64_t r, int64_t c) { return map_[static_cast<size_t>(r * w_ + c)]; }

  const cv::PictureProject* project_ = nullptr;
  int32_t speed_ = 100;
  int w_ = 0, h_ = 0;
  std::array<int64_t, 4> phase_{};
  std::array<int, 4> top_{}, bottom_{};
  std::vector<int> map_;
  std::array<std::vector<int32_t>, 4> jitter_;
};

}  // namespace cvtest
