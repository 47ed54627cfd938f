// The next picture of the show, made ready away from the window: a plain picture decoded and
// fitted to the screen, or a picture project loaded, fitted and its renderer started, in new
// objects that nothing else sees until the window takes them. A picture change at 4K takes
// several display frames to load; made on a thread of its own, the frames of the current
// picture go on meanwhile, and the window swaps the new objects in with one pass.
//
// Nothing is shared between the loading thread and the window but the hand-over: the request
// is copied to the thread, the result comes back through a future. The decoders, the fitting,
// the resampling and the renderer's start use only what they are given (each renderer has its
// own worker pool).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/Bitmap32.h"
#include "water/WaterSurface.h"

namespace cv {

class PictureProject;

// What a picture is made for.
struct LoadRequest {
  std::string File;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  bool Stretch = true;
  bool Proportional = false;
  int Speed = 100;
  // The show's first picture, with nothing on screen yet to keep moving: the resampling takes
  // every core, and a picture project comes without its renderer, whose tables take a while
  // at 4K (the window shows the still picture first and starts the renderer after, with
  // RendererStarter). Later pictures are made on one thread, leaving a core to the frames of
  // the picture shown meanwhile.
  bool First = false;
  // The rendering quality of a picture project's water.
  WaterQuality Water = WaterQuality::Classic;
  // A fixed seed for the renderer's random numbers (the weather's particles), for shows that
  // must draw the same frames; none seeds from the clock.
  std::optional<uint64_t> WaterSeed;
  bool operator==(const LoadRequest&) const = default;
};

// A picture ready to be shown, or why it is not.
struct PreparedPicture {
  PreparedPicture();
  PreparedPicture(PreparedPicture&&) noexcept;
  PreparedPicture& operator=(PreparedPicture&&) noexcept;
  ~PreparedPicture();

  LoadRequest Request;
  // The load failed: rethrown where the picture is taken, as the load's own error.
  std::exception_ptr Error;
  // False for a picture project whose file does not exist (nothing to show, no error).
  bool Exists = true;
  bool Plain = false;  // a picture file of the picture table, else a picture project
  // Its size on the screen.
  int DisplayWidth = 0;
  int DisplayHeight = 0;
  // A plain picture: its pixels at the display size.
  Bitmap32 Fitted;
  // A picture project: the project fitted to the screen (its region mask released) and a
  // renderer started on it; for the First picture, no renderer, and the mask kept as layer
  // codes of the picture's size.
  std::unique_ptr<PictureProject> Project;
  std::unique_ptr<WaterSurface> Renderer;
};

// A renderer started on the project as the saver shows it: the mask, kept at its own size by
// the fitting, read stretched and then released.
std::unique_ptr<WaterSurface> StartRenderer(PictureProject& project, WaterQuality quality = WaterQuality::Classic,
                                            std::optional<uint64_t> seed = std::nullopt);

// Makes the picture on the calling thread. Failures are kept in Error, never thrown. When
// cancel becomes true the work stops at the next stage and the result is to be dropped.
PreparedPicture PreparePicture(const LoadRequest& request, const std::atomic<bool>* cancel = nullptr);

// One picture at a time made on a thread of its own. A load is never waited for unless its
// result is taken: a load given up (a newer request, a cancel, the loader's end) is told to
// stop and left to end on its thread, which frees what it made. A decode of a hostile file may
// take long, and input must end the show meanwhile; the process may end before such a load
// has (LoadsLeftRunning).
class PictureLoader {
 public:
  // Called on the loading thread before each load, with the file: lets a test hold a load.
  // The thread keeps a copy of it, which may run after the loader is gone.
  using Gate = std::function<void(const std::string& file)>;

  PictureLoader() = default;
  // Gives up a load under way (Cancel).
  ~PictureLoader();
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;

  // Starts making the picture. A load under way is told to stop and left to end on its own
  // thread, not waited for (a hosted window's size change restarts a load without a pause in
  // its frames); what it made is dropped there.
  void Start(const LoadRequest& request);
  // A load was started and its result not taken yet.
  bool Busy() const { return load_ != nullptr; }
  // The request of the load under way (meaningful while Busy).
  const LoadRequest& Request() const { return request_; }
  // The result can be taken without waiting.
  bool Ready() const;
  // The result (waits for the load to end). Only while Busy.
  PreparedPicture Take();
  // Tells the load under way to stop and leaves it to end on its thread, without waiting;
  // what it made is dropped there. Nothing happens when nothing is under way.
  void Cancel();

  void SetGate(Gate gate) { gate_ = std::move(gate); }

 private:
  struct Load;
  LoadRequest request_;
  std::shared_ptr<Load> load_;
  Gate gate_;
};

// How many loads given up are still ending on their threads, in the whole process. A process
// that ends while some are ends without running static destructors, which such a thread could
// still meet.
int LoadsLeftRunning();

// Starts the renderer of a picture project already on screen, on a thread of its own. The
// project's picture is only read there (the window shows it meanwhile); its mask is read and
// released, which nothing else touches. The project must outlive the start, until Take or
// Cancel.
class RendererStarter {
 public:
  using Gate = std::function<void()>;  // called on the thread first (a test holds the start there)

  RendererStarter() = default;
  ~RendererStarter();
  RendererStarter(const RendererStarter&) = delete;
  RendererStarter& operator=(const RendererStarter&) = delete;

  void Start(PictureProject& project, WaterQuality quality = WaterQuality::Classic,
             std::optional<uint64_t> seed = std::nullopt);
  bool Busy() const { return result_.valid(); }
  bool Ready() const;
  // The renderer (waits for the start to end); rethrows the start's error. Only while Busy.
  std::unique_ptr<WaterSurface> Take();
  // Waits for the start to end and drops the renderer. Returns at once when nothing is under way.
  void Cancel();
  void SetGate(Gate gate) { gate_ = std::move(gate); }

 private:
  std::future<std::unique_ptr<WaterSurface>> result_;
  Gate gate_;
};

}  // namespace cv
