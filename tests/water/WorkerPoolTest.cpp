#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "water/WorkerPool.h"

namespace cv {
namespace {

struct Tally {
  std::vector<std::atomic<int>> calls;
  std::atomic<int> wrongParts{0};
  int parts = 0;
  explicit Tally(int n) : calls(static_cast<size_t>(n)), parts(n) {}
  static void Part(void* self, int part, int parts) {
    auto* t = static_cast<Tally*>(self);
    if (parts != t->parts || part < 0 || part >= parts) ++t->wrongParts;
    else ++t->calls[static_cast<size_t>(part)];
  }
};

// Every chunk runs exactly once per job, also when jobs follow each other closely and a
// worker wakes up only after the job it was woken for is done.
TEST(WorkerPool, EveryChunkRunsOncePerJob) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    for (int parts : {1, 3, 64}) {
      for (int job = 0; job < 300; ++job) {
        Tally tally(parts);
        pool.Run(&Tally::Part, &tally, parts);
        ASSERT_EQ(tally.wrongParts.load(), 0);
        for (int p = 0; p < parts; ++p)
          ASSERT_EQ(tally.calls[static_cast<size_t>(p)].load(), 1) << threads << " threads, chunk " << p << " of " << parts;
      }
    }
  }
}

}  // namespace
}  // namespace cv
