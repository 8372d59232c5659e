// helpc's TaskRunner on the host's threads, for the host help tools: a
// fixed number of threads take the tasks in turn from a shared counter.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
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
    std::mutex failing;
    std::exception_ptr failure;  // the first task's exception, thrown on in the caller
    auto work = [&] {
      try {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) task(i);
      } catch (...) {
        next.store(n, std::memory_order_relaxed);  // the tasks not begun are dropped
        const std::lock_guard<std::mutex> lock(failing);
        if (!failure) failure = std::current_exception();
      }
    };
    std::vector<std::thread> helpers;
    const size_t extra = std::min<size_t>(width_, n) - (n > 0 ? 1 : 0);
    try {
      helpers.reserve(extra);
      for (size_t k = 0; k < extra; ++k) helpers.emplace_back(work);
    } catch (const std::exception&) {
      // No more threads (or no memory for them) to be had: those started
      // and this one do the rest.
    }
    work();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
  }
  unsigned Width() const override { return width_; }

 private:
  unsigned width_;
};

}  // namespace host
