#include "water/WorkerPool.h"

#include <chrono>

namespace cv {

WorkerPool::WorkerPool(int threads) : threads_(threads < 1 ? 1 : threads) {
  workers_.reserve(static_cast<size_t>(threads_ - 1));
  for (int t = 1; t < threads_; ++t) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::RunChunks(uint64_t generation) {
  const uint64_t tag = (generation & 0xFFFFFFFFu) << 32;
  uint64_t v = next_.load(std::memory_order_acquire);
  for (;;) {
    const int parts = static_cast<int>((v >> 16) & 0xFFFF), part = static_cast<int>(v & 0xFFFF);
    if ((v & ~uint64_t{0xFFFFFFFFu}) != tag || part >= parts) return;
    if (!next_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) continue;
    fn_(context_, part, parts);
    finished_.fetch_add(1, std::memory_order_acq_rel);
    v = next_.load(std::memory_order_acquire);
  }
}

void WorkerPool::Run(PartFn fn, void* context, int parts) {
  if (parts <= 0) return;
  if (parts > 0xFFFF) parts = 0xFFFF;
  if (threads_ == 1 || parts == 1 || soloJobs_ > 0) {
    if (soloJobs_ > 0) --soloJobs_;
    for (int p = 0; p < parts; ++p) fn(context, p, parts);
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    context_ = context;
    finished_.store(0, std::memory_order_relaxed);
    generation = ++generation_;
    next_.store(((generation & 0xFFFFFFFFu) << 32) | (static_cast<uint64_t>(parts) << 16), std::memory_order_release);
  }
  start_.notify_all();
  RunChunks(generation);
  const Clock::time_point worked = Clock::now();
  // Only chunks that workers are running are left: wait for them without sleeping, since on
  // a busy machine a sleeping caller is woken a whole time slice late.
  while (finished_.load(std::memory_order_acquire) != parts) std::this_thread::yield();
  // On a machine whose cores are busy with other programs a worker can be preempted in the
  // middle of a chunk, and the caller then waits longer than the whole job would take it
  // alone. After two jobs in a row whose wait exceeded a quarter of the caller's own work, the
  // caller works alone for a while, then tries again.
  strikes_ = (Clock::now() - worked) * 4 > worked - start ? strikes_ + 1 : 0;
  if (strikes_ >= 2) {
    strikes_ = 0;
    soloJobs_ = 64;
  }
}

void WorkerPool::Work() {
  uint64_t seen = 0;
  for (;;) {
    uint64_t generation;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation = generation_;
    }
    RunChunks(generation);
  }
}

}  // namespace cv
