// SmoothWater: the second rendering quality of the water, beside the classic WaterRenderer.
// The same wave records and masks, drawn so that the water reads as water up close:
//
// - Sub-pixel displacement. The phases and the row offsets stay fractional and the picture is
//   sampled with bilinear weights (7-bit fixed point), so the waves move continuously at any
//   speed in place of jumping by whole pixels.
// - No bleeding. A water pixel is a blend of pixels of its own layer only: its displacement
//   is shortened to its distance from the layer's edge less two pixels, so that every tap of
//   the bilinear sample lies in the layer (the sample comes to rest at the edge rather than
//   crossing it). Boats, piers and shores keep their edges and no land colour enters the
//   water.
// - Soft borders. The displacement also fades to zero towards the edge of its layer: a pixel
//   next to another layer, to a pixel of no layer or to the picture's border is not moved, one
//   kFadePixels or more away moves by the full wave (as far as the edge lets it). No seam, no
//   step at the layer's edge.
// - Perspective, jitter and CycleDegrees as in classic: perspective ramps amplitude and
//   frequency from the layer's top row to its bottom row, jitter shifts each column by its
//   random number of rows (the column shows the wave of the row that many rows lower), and
//   the vertical offset takes the wave's angle modulo CycleDegrees, the horizontal modulo 360.
//
// Unlike classic every layer pixel is written in every frame (nothing stale stays behind),
// and only layer pixels are written. The frame calls are those of WaterRenderer: Start, then
// NextFrame or DrawInto per displayed frame, Start again after every load or fit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "picture/PictureProject.h"
#include "water/FrameRegion.h"
#include "water/RandomGenerator.h"
#include "water/WaterSurface.h"

namespace cv {

class SmoothWeather;
class Weather;
class WorkerPool;
struct SavedQuad;

class SmoothWater : public WaterSurface {
 public:
  // Rows over which the displacement fades in from a layer's edge.
  static constexpr int kFadePixels = 4;

  // How a displaced sample is taken. Layer is the renderer's way; Unmasked blends the four
  // nearest picture pixels whatever layer they are in, neither fading nor shortening the
  // displacement (what a plain bilinear warp does), for tests to show what the layer keeps out.
  enum class Sampling { Layer, Unmasked };

  // Bilinear weights in 1/128, summing to 128: top left, top right, bottom left, bottom right.
  struct Weights {
    uint32_t w00 = 128, w01 = 0, w10 = 0, w11 = 0;
  };
  // The samples of a row's edge pixels by edge distance: the step from the pixel to its
  // top-left tap, the step down to the lower taps (0 for an unmoved pixel), and the weights as
  // the signed bytes of the vector kernels (w00, w01, w10, w11 from the low byte up; an
  // unmoved pixel's 128 taken as 64 from its pair and 64 from the same pair again).
  struct EdgeTaps {
    int32_t offset[264];
    int32_t down[264];
    uint32_t bytes[264];
  };

  // A row's whole displacement for a layer: the edge distance from which its pixels move by
  // all of it, and the tap they take (offset and down as in EdgeTaps, bytes its weights).
  struct RowWhole {
    int32_t full = 1000;
    int32_t offset = 0, down = 0;
    uint32_t bytes = 0x00400040u;
  };

  SmoothWater();
  ~SmoothWater() override;
  SmoothWater(const SmoothWater&) = delete;
  SmoothWater& operator=(const SmoothWater&) = delete;

  WaterQuality Quality() const override { return WaterQuality::Smooth; }

  // As WaterRenderer::Start: keeps a reference to the project, copies its Speed, seeds the
  // random generator, builds the tables, advances every phase by one step, leaves the still
  // picture as the frame and switches the weather on when the project has some.
  void Start(PictureProject& project) override;
  // Switches the rain or snow of the project's weather record on or off (SmoothWeather's).
  void SetWeather(bool on) override;
  // One animation step drawn into the renderer's own frame (DisplayFrame).
  void NextFrame() override;
  // The same step drawn into target, an image of the picture's size the caller keeps. kept:
  // target holds the last frame this renderer drew; the weather's particles are taken off and
  // the layers' pixels drawn anew. Otherwise the still picture is put there first. The
  // renderer's own frame is let go meanwhile. False, with nothing done, when the target does
  // not fit or the renderer is not started.
  bool DrawInto(const PixelView& target, bool kept) override;
  // Copies the still picture over the renderer's own frame.
  void RestoreStill() override;
  // The region mask's rows top..bottom changed (the editor paints while the water runs): the
  // layer map, edge distances and runs are made anew from the whole mask, since a pixel's
  // edge distance reaches up to 255 pixels from the change; the phases, the row shifts and the
  // weather go on, and the frame shows the still picture again. Does nothing before Start.
  void MaskChanged(int top, int bottom) override;
  // The animation speed in percent, from the next frame on.
  void SetSpeed(int32_t percent) override { speed_ = percent; }
  // A fixed seed for the random generator at every later Start; nullopt seeds from the clock.
  void SetSeed(std::optional<uint64_t> seed) override { seed_ = seed; }
  // As WaterRenderer's: Start frees the project's mask or layer codes once it has read them
  // (the renderer keeps its own layer map), and reads a mask of another size than the
  // picture's as stretched to it (the one reading both renderers share, ReadLayerMap).
  void SetReleaseMask(bool release) override { releaseMask_ = release; }
  void SetStretchMask(bool stretch) override { stretchMask_ = stretch; }
  // How many threads draw a frame (the calling thread included), in strips of rows; 0, the
  // default, draws on the calling thread alone, as classic does. Takes effect at Start.
  void SetThreads(int threads) override { threadsWanted_ = threads; }
  // For tests: the way samples are taken, and whether the whole-row kernel may be used (off:
  // every pixel goes through the per-pixel sampler, which gives the same values).
  void SetSampling(Sampling sampling) { sampling_ = sampling; }
  void SetRowKernel(bool on) { rowKernel_ = on; }
  // The widest vectors (128, 256 or 512 bits) the kernels may use on this processor, for every
  // smooth renderer from the next frame on; all widths draw the same pixels, and a test or a
  // benchmark can run the narrower ones on a machine that has the wider.
  static void LimitVectorBits(int bits);

  const Bitmap32* Picture() const override;
  // The last frame drawn with NextFrame, weather included; the still picture until then.
  const Bitmap32& DisplayFrame() const override;
  bool WeatherOn() const override { return weatherOn_; }
  // The rain or snow drawn (nullptr when off or of no kind), for tests to read its particles.
  SmoothWeather* WeatherEffect() const { return weather_.get(); }
  // The rows the water may change, as [first, last] (first > last when none).
  std::pair<int, int> ChangedRows() const override;
  // Where the next frame may differ from the last: on each row the columns of the moving
  // layers (FindWaterRects), and the weather's particles of the last frame and the next (which
  // this call moves), as WaterRenderer::NextFrameRegion.
  const std::vector<FrameRect>& NextFrameRegion() override;
  FrameRegion& Region() override { return region_; }
  // The particles' boxes of the last NextFrameRegion: the water's pixels are all drawn anew.
  const std::vector<FrameRect>* NotRedrawn() const override { return notRedrawnKnown_ ? &notRedrawn_ : nullptr; }
  // The threads that draw frames when SetThreads asked for more than one (nullptr otherwise).
  WorkerPool* Pool() override { return pool_.get(); }
  // None of classic's: the smooth quality's rain and snow are SmoothWeather (WeatherEffect).
  Weather* Particles() override { return nullptr; }

  // The phase of layer 0..3 in degrees, fractional.
  double Phase(int layer) const { return phase_[static_cast<size_t>(layer)]; }
  int32_t TopRow(int layer) const { return topRow_[static_cast<size_t>(layer)]; }
  int32_t BottomRow(int layer) const { return bottomRow_[static_cast<size_t>(layer)]; }
  // The offsets, in pixels, the last frame gave layer 0..3 on row s before the fade (0 on
  // rows outside the layer).
  double RowDy(int s, int layer) const { return rowDy_[static_cast<size_t>(s) * 4 + static_cast<size_t>(layer)]; }
  double RowDx(int s, int layer) const { return rowDx_[static_cast<size_t>(s) * 4 + static_cast<size_t>(layer)]; }

 private:
  struct Run {
    int32_t x0, x1;  // columns x0 <= x < x1
  };
  void Reset();
  // The layer map, the edge distances, the runs and the inner distances from the project's
  // mask (the jitter must be made already).
  void BuildLayers();
  void FindWaterRects();
  bool PictureUnchanged() const;
  void EnsureOutput();
  void StepPhases();
  void ComputeRowOffsets();
  void DrawWater(uint32_t* out, int64_t stride);
  static void DrawPart(void* self, int part, int parts);
  void DrawRows(int s0, int s1, int strip);
  // Where and how a pixel at edge distance d samples the picture: the step in pixels from the
  // pixel to the top-left tap, the steps to the other taps (0 for taps of weight 0), weights.
  struct Tap {
    int64_t offset = 0;
    int32_t down = 0, right = 0;
    Weights weights{};
  };
  Tap TapFor(int d, double dy, double dx) const;
  uint32_t SamplePixel(int s, int i, double dy, double dx) const;
  void MoveWeather();
  void DrawWeather(const PixelView& layer, std::vector<SavedQuad>* saved);

  PictureProject* project_ = nullptr;
  int32_t speed_ = 100;
  Bitmap32 output_;
  bool weatherOn_ = false;
  std::unique_ptr<SmoothWeather> weather_;
  std::vector<SavedQuad> under_;
  bool weatherMoved_ = false;
  bool weatherDrawn_ = false;  // drawn since the weather was switched on
  std::vector<FrameRect> drawnBoxes_;
  std::vector<FrameRect> nextBoxes_;
  std::vector<FrameRect> waterRects_;  // where a frame's water can change (FindWaterRects)
  std::vector<FrameRect> notRedrawn_;  // NotRedrawn, when notRedrawnKnown_
  bool notRedrawnKnown_ = false;
  FrameRegion region_;
  RandomGenerator random_;
  std::optional<uint64_t> seed_;
  Sampling sampling_ = Sampling::Layer;
  bool rowKernel_ = true;
  bool releaseMask_ = false;
  bool stretchMask_ = false;
  int threadsWanted_ = 0;
  // The layers changed under a target that holds the last frame: the next DrawInto starts
  // from the still picture, and NextFrameRegion covers the whole picture once.
  bool layersChanged_ = false;

  // Tables of the last Start.
  bool ready_ = false;
  int width_ = 0;
  int height_ = 0;
  const uint32_t* picData_ = nullptr;
  std::array<double, 4> phase_{};
  std::array<int32_t, 4> topRow_{};
  std::array<int32_t, 4> bottomRow_{};
  std::array<bool, 4> hasJitter_{};
  std::array<int, 4> jitterShifts_{};  // the largest row shift of a layer, plus one
  // Layers of more row shifts than this are sampled pixel by pixel.
  static constexpr int kMaxShifts = 8;
  std::vector<int8_t> layerMap_;   // height x width, layer 0..3 or -1
  // Per pixel of a layer: its distance (in rows or columns, diagonals counting one) to the
  // nearest pixel not of its layer or beyond the picture, at most 255; 0 off the layers.
  std::vector<uint8_t> edgeDist_;
  // Runs of each (row, layer), in two kinds: inner runs, far enough from the layer's edge
  // that every tap of any displacement the layer makes lies in the layer at full strength
  // (drawn a row at a time with one set of weights), and the edge runs (pixel by pixel).
  std::vector<Run> runs_;
  std::vector<uint32_t> runIndex_;  // (row * 4 + layer) * 2 + kind, kind 0 inner, 1 edge
  std::array<int, 4> innerFrom_{};  // the edge distance from which a layer's pixels are inner
  // The runs of the layers without jitter in column order: the inner runs (d = kInnerSegment)
  // and the edge runs cut into stretches of one edge distance d (at least kUniformStretch
  // pixels, drawn by the row kernel) and the pixels between them (d = -1, sampled one by one);
  // those of (row, layer) from segIndex_[row * 4 + layer].
  static constexpr int kUniformStretch = 8;
  static constexpr int kInnerSegment = 1 << 20;
  struct Segment {
    int32_t x0, x1;
    int32_t d;
    uint32_t dist;  // d = -1: where the pixels' edge distances start in mixedDist_
  };
  std::vector<Segment> segments_;
  // The edge distances of the pixels of the mixed pieces, piece after piece: read in this
  // order frame after frame, where the picture-sized edgeDist_ would cost a cache miss a row.
  std::vector<uint8_t> mixedDist_;
  std::vector<uint32_t> segIndex_;
  std::vector<int32_t> jitter_;     // 4 x width row shifts
  std::vector<double> cosTable_;    // cos of 0 .. 360 degrees in steps of 1/kCosSteps

  // Per frame.
  std::vector<double> rowDy_;  // height x 4
  std::vector<double> rowDx_;
  std::vector<RowWhole> rowWhole_;  // height x 4, for the layers without jitter
  std::array<bool, 4> drawLayer_{};
  std::vector<EdgeTaps> stripTaps_ = std::vector<EdgeTaps>(1);  // a row's samples by edge distance, per strip
  std::vector<EdgeTaps> stripShiftTaps_;  // the same for each row shift of a jitter layer, kMaxShifts a strip
  std::vector<uint32_t> stripRow_;        // a row of pixels a strip, drawn beside the frame's
  uint32_t* out_ = nullptr;  // where the frame being drawn goes
  int64_t outStride_ = 0;
  int strips_ = 1;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace cv
