#include "controls/ThumbnailBuilder.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Platform.h"

namespace cv {

ThumbnailResult BuildThumbnail(const std::string& path, int width, int height) {
  ThumbnailResult r;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return r;
  try {
    if (IsPictureProjectPath(path)) {
      PictureProject project;
      project.LoadHeader(path);
      r.HasTitle = true;
      r.Title = project.Title;
      r.Thumbnail = Bitmap32::StretchNearest(project.Thumbnail, width, height);
      r.HasThumbnail = true;
    } else if (PictureFormatForPath(path)) {
      r.HasTitle = true;
      r.Title = FileNamePart(path);
      r.Thumbnail = Bitmap32::StretchNearest(DecodePictureAtLeast(path, width, height), width, height);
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

ThumbnailJob::ThumbnailJob(std::vector<std::string> paths, int width, int height,
                           std::function<void()> notify)
    : paths_(std::move(paths)), width_(width), height_(height), notify_(std::move(notify)) {
  const int workers = WorkerCount(paths_.size());
  running_ = workers;
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
}

ThumbnailJob::~ThumbnailJob() {
  for (auto& t : threads_) t.request_stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

int ThumbnailJob::WorkerCount(size_t pictures) {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  return static_cast<int>(std::min<size_t>({cores, 4, std::max<size_t>(pictures, 1)}));
}

void ThumbnailJob::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const size_t i = next_.fetch_add(1);
    if (i >= paths_.size()) break;
    ThumbnailResult r = BuildThumbnail(paths_[i], width_, height_);
    bool notify = false;
    {
      std::lock_guard lock(mutex_);
      ready_.emplace_back(static_cast<int>(i), std::move(r));
      if (!notified_) notified_ = notify = true;
    }
    if (notify && notify_) notify_();
  }
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  finished_.notify_all();
}

std::vector<std::pair<int, ThumbnailResult>> ThumbnailJob::TakeReady() {
  std::lock_guard lock(mutex_);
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
