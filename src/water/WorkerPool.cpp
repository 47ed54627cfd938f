#include "water/WorkerPool.h"

namespace cv {

WorkerPool::WorkerPool(int parts) : parts_(parts < 1 ? 1 : parts) {
  threads_.reserve(static_cast<size_t>(parts_ - 1));
  for (int p = 1; p < parts_; ++p) threads_.emplace_back([this, p] { Work(p); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Run(PartFn fn, void* context) {
  if (parts_ == 1) {
    fn(context, 0, 1);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    context_ = context;
    pending_ = parts_ - 1;
    ++generation_;
  }
  start_.notify_all();
  fn(context, 0, parts_);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

void WorkerPool::Work(int part) {
  uint64_t seen = 0;
  for (;;) {
    PartFn fn;
    void* context;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      fn = fn_;
      context = context_;
    }
    fn(context, part, parts_);
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --pending_ == 0;
    }
    if (last) done_.notify_one();
  }
}

}  // namespace cv
