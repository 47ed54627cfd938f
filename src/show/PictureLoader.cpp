#include "show/PictureLoader.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <system_error>
#include <utility>

#include "image/ExifOrientation.h"
#include "image/JpegCodec.h"
#include "image/PictureFormats.h"
#include "image/Resample.h"
#include "picture/PictureProject.h"
#include "show/Slideshow.h"
#include "water/PictureFitting.h"
#include "water/WaterSurface.h"
#include "water/WorkerPool.h"
#include "shell/PackageFiles.h"

namespace cv {

PreparedPicture::PreparedPicture() = default;
PreparedPicture::PreparedPicture(PreparedPicture&&) noexcept = default;
PreparedPicture& PreparedPicture::operator=(PreparedPicture&&) noexcept = default;
PreparedPicture::~PreparedPicture() = default;

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Threads for the resampling of the first picture, which splits into bands of rows (a 4K fit is
// the longest stage of a load); none for later ones.
std::unique_ptr<WorkerPool> ResizePool(const LoadRequest& r) {
  if (!r.First) return nullptr;
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr;
}

// A JPEG decoded for a display size: when the picture is more than twice that size on an
// axis, the DCT decodes it at the smallest of its scales (1/2, 1/4, 1/8) that still covers the
// size, so an 8K photo for a 1080p screen is never held at full size; otherwise (and for every
// other format) the picture is decoded at full size, as it always was. upright: the picture's
// full size once upright, from its header.
Bitmap32 DecodeForDisplay(const LoadRequest& r, int& uprightW, int& uprightH, DisplaySize& size) {
  const PictureFormat* format = PictureFormatForPath(r.File);
  if (!format || format->name != "JPEG" || !r.Stretch) {
    Bitmap32 picture = DecodePicture(r.File);
    uprightW = picture.Width();
    uprightH = picture.Height();
    size = PlainDisplaySize(r.Stretch, r.Proportional, r.ScreenWidth, r.ScreenHeight, uprightW, uprightH);
    return picture;
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(r.File);
  const JpegInfo info = ReadJpegInfo(bytes);
  const int orientation = ReadJpegOrientation(bytes);
  const bool swaps = OrientationSwapsAxes(orientation);
  uprightW = swaps ? info.height : info.width;
  uprightH = swaps ? info.width : info.height;
  size = PlainDisplaySize(true, r.Proportional, r.ScreenWidth, r.ScreenHeight, uprightW, uprightH);
  int denom = 1;
  if (int64_t{uprightW} > int64_t{size.Width} * 2 || int64_t{uprightH} > int64_t{size.Height} * 2)
    denom = JpegScaleFor(info, swaps ? size.Height : size.Width, swaps ? size.Width : size.Height);
  Bitmap32 picture = DecodeJpeg(bytes, denom);
  ApplyOrientation(picture, orientation);
  return picture;
}

void PreparePlain(const LoadRequest& r, PreparedPicture& out, const std::atomic<bool>* cancel) {
  int uprightW = 0, uprightH = 0;
  DisplaySize size{};
  Bitmap32 picture = DecodeForDisplay(r, uprightW, uprightH, size);
  out.DisplayWidth = picture.Width();
  out.DisplayHeight = picture.Height();
  if (!r.Stretch) {
    out.Fitted = std::move(picture);
    return;
  }
  if (Cancelled(cancel)) return;
  out.DisplayWidth = size.Width;
  out.DisplayHeight = size.Height;
  out.Fitted.SetSize(size.Width, size.Height);
  // Beyond 2:1 the bilinear resize skips source pixels, and fine detail turns to moiré: such
  // reductions average the areas (from the DCT-scaled picture when the DCT scaled it).
  const bool reduces = picture.Width() >= size.Width && picture.Height() >= size.Height;
  const bool beyondHalf =
      int64_t{uprightW} > int64_t{size.Width} * 2 || int64_t{uprightH} > int64_t{size.Height} * 2;
  if (reduces && beyondHalf) AreaResizeOn(ResizePool(r).get(), picture, out.Fitted);
  else SmoothResizeOn(ResizePool(r).get(), picture, out.Fitted);
}

void PrepareProject(const LoadRequest& r, PreparedPicture& out, const std::atomic<bool>* cancel) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(r.File, ec)) {
    out.Exists = false;
    return;
  }
  auto project = std::make_unique<PictureProject>();
  // Decoded straight into the size shown, the mask as layer codes of that size: an 8K project
  // is never held at its own size.
  project->SetSpeed(r.Speed);
  LoadProjectFitted(*project, r.File, r.Proportional, r.Stretch ? r.ScreenWidth : 0, r.Stretch ? r.ScreenHeight : 0,
                    ResizePool(r).get(), r.Water);
  out.DisplayWidth = project->Picture.Width();
  out.DisplayHeight = project->Picture.Height();
  if (Cancelled(cancel)) return;
  if (!r.First) out.Renderer = StartRenderer(*project, r.Water, r.WaterSeed);
  out.Project = std::move(project);
}

}  // namespace

std::unique_ptr<WaterSurface> StartRenderer(PictureProject& project, WaterQuality quality,
                                            std::optional<uint64_t> seed) {
  auto renderer = MakeWater(quality);
  renderer->SetSeed(seed);
  // The renderer keeps its own layer map; the mask is only read at the start, and a refit
  // loads the file again.
  renderer->SetReleaseMask(true);
  renderer->SetStretchMask(true);
  renderer->Start(project);
  return renderer;
}

PreparedPicture PreparePicture(const LoadRequest& request, const std::atomic<bool>* cancel) {
  PreparedPicture out;
  out.Request = request;
  out.Plain = PictureFormatForPath(request.File) != nullptr;
  try {
    // A file of the content package is written into the work folder when first shown.
    MaterializeContentFile(request.File);
    if (out.Plain) PreparePlain(request, out, cancel);
    else PrepareProject(request, out, cancel);
  } catch (...) {
    out.Error = std::current_exception();
    out.Fitted = Bitmap32();
    out.Renderer.reset();
    out.Project.reset();
  }
  return out;
}

// What the window and a loading thread share: the stop flag and the hand-over of the result.
struct PictureLoader::Load {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool ready = false;
  PreparedPicture result;
};

namespace {
std::atomic<int> gLoadsRunning{0};
}  // namespace

int LoadsLeftRunning() { return gLoadsRunning.load(); }

PictureLoader::~PictureLoader() { Cancel(); }

void PictureLoader::Start(const LoadRequest& request) {
  Cancel();
  request_ = request;
  load_ = std::make_shared<Load>();
  // The thread gets copies of everything it uses: the request, the gate and the shared load.
  gLoadsRunning.fetch_add(1);
  std::thread([request, gate = gate_, load = load_] {
    PreparedPicture out;
    if (gate) {
      try {
        gate(request.File);
      } catch (...) {
        out.Request = request;
        out.Error = std::current_exception();
      }
    }
    if (!out.Error) out = PreparePicture(request, &load->cancel);
    // A load given up frees what it made here, not when the window gets round to it.
    if (load->cancel.load(std::memory_order_relaxed)) out = PreparedPicture();
    {
      std::lock_guard<std::mutex> lock(load->mutex);
      load->result = std::move(out);
      load->ready = true;
    }
    load->ended.notify_all();
    gLoadsRunning.fetch_sub(1);
  }).detach();
}

bool PictureLoader::Ready() const {
  if (!load_) return false;
  std::lock_guard<std::mutex> lock(load_->mutex);
  return load_->ready;
}

PreparedPicture PictureLoader::Take() {
  std::shared_ptr<Load> load = std::move(load_);
  std::unique_lock<std::mutex> lock(load->mutex);
  load->ended.wait(lock, [&] { return load->ready; });
  return std::move(load->result);
}

void PictureLoader::Cancel() {
  if (!load_) return;
  load_->cancel.store(true, std::memory_order_relaxed);
  load_.reset();
}

RendererStarter::~RendererStarter() { Cancel(); }

void RendererStarter::Start(PictureProject& project, WaterQuality quality, std::optional<uint64_t> seed) {
  Cancel();
  result_ = std::async(std::launch::async, [&project, quality, seed, gate = gate_] {
    if (gate) gate();
    return StartRenderer(project, quality, seed);
  });
}

bool RendererStarter::Ready() const {
  return result_.valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::unique_ptr<WaterSurface> RendererStarter::Take() { return result_.get(); }

void RendererStarter::Cancel() {
  if (!result_.valid()) return;
  try {
    result_.get();
  } catch (...) {
    // Dropped with the renderer.
  }
}

}  // namespace cv
