// WorkerPool: a few persistent threads that run the chunks of one job together with the
// calling thread, for the renderer's frame and the fade blend. A job is a plain function and
// a context pointer, so running one allocates nothing. Chunks are claimed one at a time, so
// a worker that the system schedules late finds the work already done instead of holding
// the frame up; when workers still hold it up (cores busy with other programs), the caller
// runs the following jobs alone for a while. Results never depend on who ran a chunk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace cv {

class WorkerPool {
 public:
  using PartFn = void (*)(void* context, int part, int parts);

  // threads - 1 workers are started; threads < 1 counts as 1 (no workers).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return threads_; }
  // Calls fn(context, p, parts) once for every p in 0..parts-1 (parts at most 65535), on the
  // calling thread and the workers, and returns when all calls are done. fn must not throw.
  // One caller thread at a time.
  void Run(PartFn fn, void* context, int parts);

 private:
  void Work();
  void RunChunks(uint64_t generation);

  int threads_ = 1;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  PartFn fn_ = nullptr;
  void* context_ = nullptr;
  uint64_t generation_ = 0;
  bool stop_ = false;
  // The job's generation (upper 32 bits), its chunk count (16 bits) and the next unclaimed
  // chunk (low 16 bits) in one word: a worker still holding an old job's generation can
  // never claim a chunk of a new job, nor read another job's chunk count.
  std::atomic<uint64_t> next_{0};
  std::atomic<int> finished_{0};
  // Used by the calling thread only.
  int strikes_ = 0;
  int soloJobs_ = 0;
};

}  // namespace cv
