// WorkerPool: a few persistent threads that run the parts of one job together with the
// calling thread, for the renderer's frame. A job is a plain function and a context
// pointer, so running one allocates nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace cv {

class WorkerPool {
 public:
  using PartFn = void (*)(void* context, int part, int parts);

  // parts - 1 threads are started; parts < 1 counts as 1 (no threads).
  explicit WorkerPool(int parts);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Parts() const { return parts_; }
  // Calls fn(context, p, Parts()) for every part p; part 0 runs on the calling thread.
  // Returns when all parts are done. fn must not throw.
  void Run(PartFn fn, void* context);

 private:
  void Work(int part);

  int parts_ = 1;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  PartFn fn_ = nullptr;
  void* context_ = nullptr;
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
};

}  // namespace cv
