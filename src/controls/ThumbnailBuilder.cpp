#include "controls/ThumbnailBuilder.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "shell/PackageFiles.h"

namespace cv {

namespace {

ThumbnailResult Build(const std::string& path, int width, int height, const ThumbnailCache* cache,
                      bool* stored) {
  ThumbnailResult r;
  // A plain picture of the content package is read where it lies: a grid of a thousand
  // pictures writes none of them into the work folder. A project is read from its file.
  std::optional<std::vector<uint8_t>> inPackage;
  if (PictureFormatForPath(path)) inPackage = ReadContentFile(path);
  if (!inPackage) {
    try {
      MaterializeContentFile(path);
    } catch (const std::exception& e) {
      r.Error = e.what();
      return r;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return r;
  }
  auto decodeAtLeast = [&](const std::vector<uint8_t>* bytes) {
    return inPackage ? DecodeNamedPictureAtLeast(path, bytes ? *bytes : *inPackage, width, height)
                     : DecodePictureAtLeast(path, width, height);
  };
  try {
    if (IsPictureProjectPath(path)) {
      PictureProject project;
      project.LoadHeader(path);
      r.HasTitle = true;
      r.Title = project.Title;
      r.Thumbnail = Bitmap32::StretchNearest(project.Thumbnail, width, height);
      r.HasThumbnail = true;
    } else if (const PictureFormat* format = PictureFormatForPath(path)) {
      r.HasTitle = true;
      r.Title = FileNamePart(path);
      if (cache) {
        // The bytes are read once: hashed for the lookup and, on a miss, decoded. Bytes of
        // another format than the extension says go the uncached way, which reports them.
        const std::vector<uint8_t> bytes = inPackage ? std::move(*inPackage) : ReadFileBytes(path);
        const ThumbnailKey key = ThumbnailKeyOf(bytes);
        if (std::optional<Bitmap32> hit = cache->Find(key, width, height)) {
          r.Thumbnail = std::move(*hit);
        } else {
          r.Thumbnail = PictureFormatForBytes(bytes) == format ? DecodePictureAtLeast(bytes, width, height)
                                                               : decodeAtLeast(&bytes);
          r.Thumbnail = Bitmap32::StretchNearest(r.Thumbnail, width, height);
          if (cache->Store(key, r.Thumbnail) && stored) *stored = true;
        }
      } else {
        r.Thumbnail = Bitmap32::StretchNearest(decodeAtLeast(nullptr), width, height);
      }
      r.HasThumbnail = true;
    }
  } catch (const std::exception& e) {
    r.HasThumbnail = false;
    r.Thumbnail.Clear();
    r.Error = e.what();
    if (r.Error.empty()) r.Error = "Unable to read " + path;
  }
  return r;
}

}  // namespace

ThumbnailResult BuildThumbnail(const std::string& path, int width, int height, const ThumbnailCache* cache) {
  return Build(path, width, height, cache, nullptr);
}

ThumbnailJob::ThumbnailJob(std::vector<std::string> paths, int width, int height,
                           std::function<void()> notify, std::shared_ptr<const ThumbnailCache> cache)
    : paths_(std::move(paths)),
      width_(width),
      height_(height),
      notify_(std::move(notify)),
      cache_(std::move(cache)) {
  const int workers = WorkerCount(paths_.size());
  // Set before the first thread starts, since the workers compare and count down these values.
  running_ = workers_ = workers;
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
}

ThumbnailJob::~ThumbnailJob() {
  // All workers are asked to stop before the first join, so they wind down together.
  for (auto& t : threads_) t.request_stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

int ThumbnailJob::WorkerCount(size_t pictures) {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  // 8 cores and 3 pictures give 3 workers; an empty list still gets one, which ends at once.
  return static_cast<int>(std::min<size_t>({cores, 4, std::max<size_t>(pictures, 1)}));
}

void ThumbnailJob::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // Hands each index to one worker; results may still finish out of list order.
    const size_t i = next_.fetch_add(1);
    if (i >= paths_.size()) break;
    bool stored = false;
    ThumbnailResult r = Build(paths_[i], width_, height_, cache_.get(), &stored);
    if (stored) stored_ = true;
    bool notify = false;
    {
      std::lock_guard lock(mutex_);
      ready_.emplace_back(static_cast<int>(i), std::move(r));
      if (!notified_) notified_ = notify = true;
    }
    // Called without the lock, so the callback may itself call TakeReady.
    if (notify && notify_) notify_();
  }
  bool last;
  {
    std::lock_guard lock(mutex_);
    // Each worker has set stored_ before counting here, so the last one sees whether any of them
    // stored.
    last = ++leaving_ == workers_;
  }
  // The last worker trims the cache before it counts itself finished, so WaitAll also waits
  // for the trim; a job being destroyed leaves it to the next one.
  if (last && cache_ && stored_ && !stop.stop_requested()) cache_->Trim();
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  finished_.notify_all();
}

std::vector<std::pair<int, ThumbnailResult>> ThumbnailJob::TakeReady() {
  std::lock_guard lock(mutex_);
  // Cleared under the lock that empties the list, so a later result raises a new notification.
  notified_ = false;
  return std::exchange(ready_, {});
}

void ThumbnailJob::WaitAll() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
}

bool ThumbnailJob::Done() const {
  std::lock_guard lock(mutex_);
  return running_ == 0;
}

}  // namespace cv
