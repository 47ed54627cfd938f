/*
 * Makes thumbnails on a worker thread and hands them over in batches. The worker appends each
 * result with its list index to ready_, calls the notifier, and goes on; the owner collects with
 * TakeReady. The mutex guards ready_, notified_ and done_.
 */
#include "browse/ThumbnailBuilder.h"

#include <exception>
#include <filesystem>

#include "image/PictureFile.h"
#include "picture/uCVProject.h"
#include "platform/Platform.h"

namespace cv {

ThumbnailResult BuildThumbnail(const std::string& path, int width, int height) {
  ThumbnailResult r;
  std::error_code ec;
  // A missing file gives an empty result with no error text, and the error code keeps the check
  // from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return r;
  const std::string ext = UpperExtension(path);
  try {
    if (ext == ".CVP") {
      TProject project;
      project.LoadHeader(path);
      r.HasTitle = true;
      r.Title = project.Title;
      r.Thumbnail = Bitmap32::StretchNearest(project.Thumbnail, width, height);
      r.HasThumbnail = true;
    } else if (IsPlainPicture(path)) {
      r.HasTitle = true;
      r.Title = FileNamePart(path);
      r.Thumbnail = Bitmap32::StretchNearest(DecodePictureFileAtLeast(path, width, height), width, height);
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
    : paths_(std::move(paths)), width_(width), height_(height), notify_(std::move(notify)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

ThumbnailJob::~ThumbnailJob() {
  // The stop request is seen only between pictures, so the join waits for the one being decoded.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void ThumbnailJob::Run(std::stop_token stop) {
  for (size_t i = 0; i < paths_.size() && !stop.stop_requested(); ++i) {
    ThumbnailResult r = BuildThumbnail(paths_[i], width_, height_);
    bool notify = false;
    {
      std::lock_guard lock(mutex_);
      ready_.emplace_back(static_cast<int>(i), std::move(r));
      if (!notified_) notified_ = notify = true;
    }
    // Called outside the lock, so the callback may call TakeReady itself. Only the first result
    // after a TakeReady notifies.
    if (notify && notify_) notify_();
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_.notify_all();
}

std::vector<std::pair<int, ThumbnailResult>> ThumbnailJob::TakeReady() {
  std::lock_guard lock(mutex_);
  // Reset under the same lock as the swap, so the next result notifies again and none is left
  // unannounced.
  notified_ = false;
  return std::exchange(ready_, {});
}

void ThumbnailJob::WaitAll() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return done_; });
}

bool ThumbnailJob::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

}  // namespace cv
