// WaterSurface: what the show, the presenters, the editor and cvtool ask of a water renderer,
// whichever rendering quality draws it. WaterRenderer is the classic quality (whole-pixel row
// shifts, pinned to the last pixel); SmoothWater the smooth one (sub-pixel, bilinear, kept to
// its layers). Both take the same project, masks and wave records, and the same calls in the
// same order: the setters, then Start, then NextFrame or DrawInto per displayed frame, Start
// again after every load or fit of the project.
//
// One virtual call per frame (and a handful per Start) is all the interface costs; the pixel
// loops stay inside each renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "image/Bitmap32.h"
#include "water/FrameRegion.h"

namespace cv {

class PictureProject;
class Weather;
class WorkerPool;

// The rendering quality of the water, as the settings store it.
enum class WaterQuality { Classic = 0, Smooth = 1 };

class WaterSurface {
 public:
  virtual ~WaterSurface() = default;

  virtual WaterQuality Quality() const = 0;

  // Starts showing the project: keeps a reference to it (picture, mask and wave records are
  // read, never freed unless SetReleaseMask asks), copies its Speed, seeds the random
  // generator, builds the tables, advances every phase by one step, leaves the still picture
  // as the frame and switches the weather on when the project has some.
  virtual void Start(PictureProject& project) = 0;
  // Switches the rain or snow of the project's weather record on or off.
  virtual void SetWeather(bool on) = 0;
  // One animation step drawn into the renderer's own frame (DisplayFrame).
  virtual void NextFrame() = 0;
  // The same step drawn into target, an image of the picture's size the caller keeps between
  // frames. kept: target holds the last frame this renderer drew (an exact copy counts), and
  // only the pixels of NextFrameRegion are written; otherwise the still picture is put there
  // first. The renderer's own frame is let go meanwhile. False, with nothing done, when the
  // target does not fit or the renderer is not started.
  virtual bool DrawInto(const PixelView& target, bool kept) = 0;
  // Copies the still picture over the renderer's own frame.
  virtual void RestoreStill() = 0;
  // For an editor that changes the region mask while the water runs: rows top..bottom of the
  // mask changed. The layers are made anew from the mask; the phases, the row shifts and the
  // weather go on where they were. Show the whole picture after it.
  virtual void MaskChanged(int top, int bottom) = 0;

  // The animation speed in percent, from the next frame on (Start copies the project's).
  virtual void SetSpeed(int32_t percent) = 0;
  // A fixed seed for the random generator at every later Start; nullopt seeds from the clock.
  virtual void SetSeed(std::optional<uint64_t> seed) = 0;
  // Start frees the project's region mask (or its layer codes) once it has read it.
  virtual void SetReleaseMask(bool release) = 0;
  // Start reads a region mask whose size differs from the picture's as stretched to the
  // picture's size by nearest neighbour (FitProject's way), without a stretched copy.
  virtual void SetStretchMask(bool stretch) = 0;
  // How many threads draw a frame (the calling thread included); 0 draws on the calling
  // thread alone. Takes effect at Start.
  virtual void SetThreads(int threads) = 0;

  // The started project's picture (nullptr before Start).
  virtual const Bitmap32* Picture() const = 0;
  // The last frame drawn with NextFrame, weather included; the still picture until then.
  virtual const Bitmap32& DisplayFrame() const = 0;
  virtual bool WeatherOn() const = 0;
  // The rows of the frame the water may change, as [first, last] (first > last when none).
  virtual std::pair<int, int> ChangedRows() const = 0;
  // Where the next frame may differ from the last one made, as sorted rectangles without
  // overlaps; the weather's particles move here, once. Empty before Start.
  virtual const std::vector<FrameRect>& NextFrameRegion() = 0;
  // The builder of NextFrameRegion, for its tile size and rectangle limit.
  virtual FrameRegion& Region() = 0;
  // The threads that draw frames, which the fade blend may borrow (nullptr when none).
  virtual WorkerPool* Pool() = 0;
  // The falling particles (nullptr with the weather off or of a kind that has none).
  virtual Weather* Particles() = 0;
  // For a caller that draws into screen buffers in turn: the part of the last NextFrameRegion
  // that lies outside the pixels DrawInto writes anew in every frame, whatever the target
  // holds there. A target that holds the frame before last, brought up to the last frame on
  // these rectangles alone, counts as kept. nullptr when that part is the whole region (the
  // classic quality writes only the pixels that change).
  virtual const std::vector<FrameRect>* NotRedrawn() const { return nullptr; }
};

// A renderer of the given quality, not started.
std::unique_ptr<WaterSurface> MakeWater(WaterQuality quality);

}  // namespace cv
