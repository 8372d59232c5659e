// helpc's TaskRunner on the host's threads, for the host help tools: a
// fixed number of threads take the tasks in turn from a shared counter.
#pragma once

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "helpc/task_runner.h"

namespace host {

class ThreadRunner : public helpc::TaskRunner {
 public:
  // All the host's processors, at most `most`; 1 runs every task on the caller's thread.
  explicit ThreadRunner(unsigned most = 8)
      : width_(std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u))) {}

  void Run(size_t n, const std::function<void(size_t)>& task) override {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) task(i);
    };
    std::vector<std::thread> helpers;
    const size_t extra = std::min<size_t>(width_, n) - (n > 0 ? 1 : 0);
    helpers.reserve(extra);
    try {
      for (size_t k = 0; k < extra; ++k) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one do the rest.
    }
    work();
    for (std::thread& t : helpers) t.join();
  }
  unsigned Width() const override { return width_; }

 private:
  unsigned width_;
};

}  // namespace host
