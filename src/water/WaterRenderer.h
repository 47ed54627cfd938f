// WaterRenderer: the water renderer. Every NextFrame displaces the pixels of the picture
// project's wave layers along moving cosine waves into a frame, then draws the rain or snow
// over it. One call is one animation step; there is no timing here.
//
// Use: Start(project), then NextFrame() per displayed frame. After every load or fit of the
// project, Start again: until then NextFrame and RestoreStill leave the frame alone when the
// picture's storage or size changed, so they never read a replaced bitmap.
//
// Values the project file never holds but that must not break the renderer: a region mask
// smaller than the picture (the uncovered pixels belong to no layer), a layer whose
// CycleDegrees is 0 or negative (the layer stays still: its pixels keep the picture), a
// negative Jitter (no jitter), a weather speed level outside 0..20 (the nearest end of the
// table) and a negative weather count (no particles).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "platform/BigBuffers.h"
#include "picture/PictureProject.h"
#include "water/FrameRegion.h"
#include "water/WaterMath.h"
#include "water/RandomGenerator.h"
#include "water/WaterSurface.h"

namespace cv {

class Weather;
class WorkerPool;

class WaterRenderer : public WaterSurface {
 public:
  WaterRenderer();
  ~WaterRenderer() override;
  WaterRenderer(const WaterRenderer&) = delete;
  WaterRenderer& operator=(const WaterRenderer&) = delete;

  WaterQuality Quality() const override { return WaterQuality::Classic; }

  // Starts showing the project: keeps a reference to it (its picture, mask and wave records
  // are read, never freed) and copies its Speed; with the weather off, seeds the random
  // generator, builds the tables, advances every phase by one step and leaves the still
  // picture as the frame; then switches the weather on when the project has some
  // (Weather.Kind > 0).
  void Start(PictureProject& project) override;
  // Switches the weather layer and the rain or snow of the project's weather record.
  void SetWeather(bool on) override;
  // One animation step drawn into the renderer's own frame (DisplayFrame): the water, then
  // the weather over it. Allocates only the first frame's buffer (and again after frames went
  // to another image).
  void NextFrame() override;
  // The same step drawn into target, an image of the picture's size that the caller keeps
  // between frames (the window system's own image, so the frame needs no copy to reach the
  // screen). kept: target holds the last frame this renderer drew, as it drew it (an exact
  // copy of it counts): the weather's particles are taken off, and only the pixels of
  // NextFrameRegion are written. Otherwise the still picture is put there first and the water
  // starts afresh from it. The renderer's own frame buffer is let go meanwhile (at 4K it is
  // 33 MB that nobody reads): DisplayFrame is the still picture until the next NextFrame,
  // which starts from it. False, with nothing done, when the target does not fit or the
  // renderer is not started.
  bool DrawInto(const PixelView& target, bool kept) override;
  // Copies the still picture over the renderer's own frame.
  void RestoreStill() override;

  // For an editor that changes the project while it is shown. The region mask's rows top to
  // bottom changed: their layer map and runs, and the layers' row ranges, are made anew from
  // the mask, and the frame shows the still picture again on those rows and on the rows above
  // them that the row shifts reach; the phases, the row shifts and the weather stay, so the
  // water goes on where it was. Allocates only when the rows hold more runs than before.
  // Does nothing before the tables of the current picture are built.
  void MaskChanged(int top, int bottom) override;
  // The animation speed in percent, from the next frame on (Start copies the project's).
  void SetSpeed(int32_t percent) override { speed_ = percent; }

  // The started project's picture (nullptr before Start).
  const Bitmap32* Picture() const override;
  // The last frame drawn with NextFrame, weather included. Until one is drawn (and again while
  // frames go to another image with DrawInto) the renderer holds no frame buffer of its own,
  // and this is the still picture itself.
  const Bitmap32& DisplayFrame() const override;
  bool WeatherOn() const override { return weatherOn_; }

  // The rows of the frame that the water may change in a frame, as [first, last] (first > last
  // when none): the rows of the moving layers widened upward by their row shifts.
  std::pair<int, int> ChangedRows() const override;
  // Where the water of the next frame may differ from the last frame, as rectangles of rows:
  // the rows that a layer's row of changed offsets writes (a row whose every layer has the
  // offsets of the last frame would be drawn as it is, and is not drawn), on the columns of
  // those layers' runs; after a frame not drawn from the last one, every row the water writes. Fixes the next frame's offsets (as NextFrameRegion
  // does); sorted by row, without overlaps.
  const std::vector<FrameRect>& NextWaterRows();
  // Where the next frame (NextFrame or DrawInto) may differ from the last one made: the
  // NextWaterRows and, with the weather, the places of the particles in the
  // last frame and in the next, which this call fixes (the particles move here, once: the next
  // frame draws them where they went). Pixels outside are left as the last frame has them.
  // The rectangles come sorted by row then column, without overlaps, the particles' places
  // widened to small tiles beside the water's rows (FrameRegion); the list stays until the next
  // call. Empty before Start or when the picture was replaced (the frame then draws nothing).
  // MaskChanged and RestoreStill change more than the next frame's region: show the whole
  // picture after them.
  const std::vector<FrameRect>& NextFrameRegion() override;
  // The builder of NextFrameRegion, for its tile size and rectangle limit.
  FrameRegion& Region() override { return region_; }

  // The phase of layer 0..3 in degrees. It is kept bounded: once it lies far beyond the
  // range of the wave's own angles it is moved back by a multiple of both 360 and the
  // layer's CycleDegrees, keeping its sign, which leaves every frame as it was.
  int64_t Phase(int layer) const { return phase_[static_cast<size_t>(layer)]; }
  // First and last row holding a pixel of layer 0..3 (50000 and 0 for an empty layer).
  int32_t TopRow(int layer) const { return topRow_[static_cast<size_t>(layer)]; }
  int32_t BottomRow(int layer) const { return bottomRow_[static_cast<size_t>(layer)]; }

  // A fixed seed for the random generator at every later Start; nullopt seeds from the clock.
  void SetSeed(std::optional<uint64_t> seed) override { seed_ = seed; }
  // Start frees the project's region mask (or its layer codes) once it has read it (the renderer keeps its own
  // layer map), so a caller that does not need the mask again never holds it beside the frame.
  void SetReleaseMask(bool release) override { releaseMask_ = release; }
  // Start reads a region mask whose size differs from the picture's as stretched to the
  // picture's size by nearest neighbour (FitProject's way), without a stretched copy: at 4K
  // that copy is 33 MB held beside the picture while the layer map is made. MaskChanged
  // expects a mask of the picture's size.
  void SetStretchMask(bool stretch) override { stretchMask_ = stretch; }
  // How many threads draw a frame (the calling thread included). 0, the default, draws on
  // the calling thread alone: on the 2-core machines we measure on, handing column strips to
  // a second thread cost more than it saved (1080p: 402 us split against 140 us alone; the
  // jitter scene 1641 us against 753 us). Small pictures are always drawn on the calling
  // thread. Takes effect at Start.
  void SetThreads(int threads) override { threadsWanted_ = threads; }
  // The widest vectors (128, 256 or 512 bits) the jitter kernel may use on this processor,
  // for every renderer from the next frame on: each width has a kernel of its own, and a test
  // or a benchmark can run the narrower ones on a machine that has the wider.
  static void LimitVectorBits(int bits);
  RandomGenerator& Random() { return random_; }
  // The threads that draw frames; the slideshow's fade blend may borrow them. Exists after
  // the first Start.
  WorkerPool* Pool() override { return pool_.get(); }
  // The falling particles of the weather record (nullptr with the weather off or of a kind
  // that has none); a caller may place them, the renderer moves and draws them.
  Weather* Particles() override { return weather_.get(); }

 private:
  struct Run {
    int32_t x0, x1;  // columns x0 <= x < x1
  };
  // Builds the tables for the project, advances every phase by one step and leaves the still
  // picture as the frame.
  void Reset();
  static void DrawPart(void* self, int part, int parts);
  void ComputeRowOffsets();
  // The next frame's offsets and the rows it draws (once per frame).
  void PrepareFrame();
  // Every row is drawn (the target does not hold the last frame, or the offsets of the last
  // frame are not known).
  void DrawEveryRow();
  void DrawColumns(int x0, int x1);
  void CopyRuns(int s, int layer, int64_t dx, int a, int x0, int x1);
  void JitterRuns(int s, int layer, int64_t dx, int64_t dy, int x0, int x1);
  template <bool H, bool V>
  void WideJitterRuns(int s, int layer, int64_t dx, int64_t dy, int x0, int x1);
  const Run* RunsBegin(int row, int layer) const { return runs_.data() + runIndex_[static_cast<size_t>(row) * 4 + static_cast<size_t>(layer)]; }
  const Run* RunsEnd(int row, int layer) const { return runs_.data() + runIndex_[static_cast<size_t>(row) * 4 + static_cast<size_t>(layer) + 1]; }
  bool PictureUnchanged() const;
  // Gives the renderer a frame of its own, holding the still picture, when it has none.
  void EnsureOutput();
  void StepPhases();
  void DrawWater(const PixelView& out);
  void MoveWeather();
  void DrawWeather(const PixelView& layer, std::vector<SavedPixel>* saved = nullptr);
  void ParticleBoxes(std::vector<FrameRect>& out) const;

  PictureProject* project_ = nullptr;
  int32_t speed_ = 100;
  Bitmap32 output_;  // the renderer's own frame
  bool weatherOn_ = false;
  std::unique_ptr<Weather> weather_;
  // The pixels under the particles of the last frame drawn, which the next frame into the
  // same image puts back before the water moves.
  std::vector<SavedPixel> under_;
  // The particles were moved for the next frame (by NextFrameRegion) and are drawn there.
  bool weatherMoved_ = false;
  std::vector<FrameRect> drawnBoxes_;  // the particles' boxes in the last frame made
  std::vector<FrameRect> nextBoxes_;   // and in the next, for NextFrameRegion
  FrameRegion region_;
  RandomGenerator random_;
  std::optional<uint64_t> seed_;

  // Tables of the last Reset.
  bool ready_ = false;
  int width_ = 0;
  int height_ = 0;
  const uint32_t* picData_ = nullptr;
  std::array<int64_t, 4> phase_{};
  std::array<int32_t, 4> topRow_{};
  std::array<int32_t, 4> bottomRow_{};
  std::vector<int8_t, BigBufferAllocator<int8_t>> layerMap_;  // height x width, layer 0..3 or -1
  std::vector<Run> runs_;                 // runs of one layer per row, by row, layer, column
  std::vector<uint32_t> runIndex_;        // first run of (row, layer) at row * 4 + layer
  std::vector<Run> runsScratch_;          // MaskChanged builds the new runs here
  std::vector<int32_t> jitter_;           // 4 x width row shifts
  std::vector<uint8_t> jitter8_;          // the same, as bytes, for layers with narrow shifts
  std::array<bool, 4> hasJitter_{};       // some column of the layer is shifted
  std::array<int32_t, 4> jitterMax_{};    // the largest shift of the layer
  std::vector<double> cos360_;            // CosDeg(m) for -359 <= m <= 359
  std::array<std::vector<double>, 4> cosCycle_;  // CosDeg(m) for |m| < CycleDegrees
  std::array<int32_t, 4> cosCycleOf_{};   // the CycleDegrees each table was built for

  // Per frame.
  uint32_t* out_ = nullptr;               // where DrawWater writes: the own frame or a target
  int64_t outStride_ = 0;                 // its row length in pixels
  std::vector<int64_t> rowDy_;            // height x 4
  std::vector<int64_t> rowDx_;            // height x 4 (0 when the layer is not horizontal)
  std::array<bool, 4> drawLayer_{};
  std::array<bool, 4> horizontal_{};
  std::array<bool, 4> vertical_{};
  // The offsets of the last frame drawn (lastValid_: every row of the frame it was drawn into
  // holds them), beside which the next frame draws only the rows they change.
  std::vector<int64_t> lastDy_, lastDx_;
  std::array<bool, 4> lastDrawLayer_{};
  bool lastValid_ = false;
  bool prepared_ = false;                 // rowDx_, rowDy_ and the rows to draw are the next frame's
  std::vector<uint8_t> dirtyRow_;         // height: an output row the next frame writes
  std::vector<uint8_t> drawRow_;          // height x 4: a layer's source row the next frame draws
  std::vector<int32_t> dirtyCount_;       // height + 1: dirty rows before each row
  std::vector<uint32_t> sink_;            // width: where writes into rows kept as they are go
  std::vector<int32_t> spanLo_, spanHi_;  // height: the columns a row's changed writers reach
  std::vector<FrameRect> waterRows_;

  bool releaseMask_ = false;
  bool stretchMask_ = false;
  int threadsWanted_ = 0;
  int strips_ = 1;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace cv
