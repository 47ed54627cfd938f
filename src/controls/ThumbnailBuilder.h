// Building the grid's thumbnails: one picture at a time (no Qt here), and a background job that
// builds a whole list in order while the grid stays responsive and paints what is ready.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image/Bitmap32.h"
#include "image/ThumbnailCache.h"

namespace cv {

// What one picture gives the grid. A missing file or an extension that is not a picture gives
// neither thumbnail nor title; a picture that cannot be decoded keeps its error message.
struct ThumbnailResult {
  bool HasThumbnail = false;
  Bitmap32 Thumbnail;  // width x height, stretched without keeping the aspect ratio
  bool HasTitle = false;
  std::string Title;   // the project's title, or the plain picture's file name
  std::string Error;   // empty unless building failed
};

// Builds the thumbnail of one picture: a picture project contributes the thumbnail and title
// of its header (nothing more is read); a plain JPEG gives its own Exif thumbnail where that
// covers width x height, or is decoded at the smallest DCT scale that still covers it; BMP
// and GIF are decoded whole. With a cache, plain pictures are looked up by their content
// first and stored after building (a project's header is cheaper to read than the cache).
// Never throws: failures are returned in Error.
ThumbnailResult BuildThumbnail(const std::string& path, int width, int height,
                               const ThumbnailCache* cache = nullptr);

// Builds the thumbnails of a list on worker threads (one per core, at most four), which take
// the pictures in list order. Results are collected by the owner's thread with TakeReady;
// notify is called on a worker thread (at most once until the next TakeReady) whenever new
// results are waiting. Destroying the job stops the workers after the pictures they are on.
// The cache defaults to the user's (none: pass nullptr); the last worker to finish trims it
// when the job stored anything.
class ThumbnailJob {
 public:
  ThumbnailJob(std::vector<std::string> paths, int width, int height,
               std::function<void()> notify,
               std::shared_ptr<const ThumbnailCache> cache = ThumbnailCache::ForUser());
  ~ThumbnailJob();
  ThumbnailJob(const ThumbnailJob&) = delete;
  ThumbnailJob& operator=(const ThumbnailJob&) = delete;

  // The results finished since the last call, as (item index, result).
  std::vector<std::pair<int, ThumbnailResult>> TakeReady();
  // Blocks until every picture is built.
  void WaitAll();
  bool Done() const;

 private:
  void Run(std::stop_token stop);
  static int WorkerCount(size_t pictures);

  const std::vector<std::string> paths_;
  const int width_;
  const int height_;
  const std::function<void()> notify_;
  const std::shared_ptr<const ThumbnailCache> cache_;
  std::atomic<bool> stored_{false};
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::pair<int, ThumbnailResult>> ready_;
  bool notified_ = false;
  int running_ = 0;
  int workers_ = 0;
  int leaving_ = 0;
  std::atomic<size_t> next_{0};
  std::vector<std::jthread> threads_;  // last: started after every other member exists, joined first
};

}  // namespace cv
