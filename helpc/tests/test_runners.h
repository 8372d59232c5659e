// TaskRunners for tests of work split into pieces: one that runs the tasks
// one after another from the last (so a result that depends on the order
// shows), and one that starts a thread per task.
#pragma once

#include <thread>
#include <vector>

#include "helpc/task_runner.h"

namespace helpc::testing {

class BackwardsRunner : public TaskRunner {
 public:
  explicit BackwardsRunner(unsigned width) : width_(width) {}
  void Run(size_t n, const std::function<void(size_t)>& task) override {
    ++runs;
    for (size_t i = n; i-- > 0;) task(i);
  }
  unsigned Width() const override { return width_; }
  int runs = 0;

 private:
  unsigned width_;
};

class ThreadPerTaskRunner : public TaskRunner {
 public:
  void Run(size_t n, const std::function<void(size_t)>& task) override {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i) threads.emplace_back(task, i);
    for (std::thread& t : threads) t.join();
  }
  unsigned Width() const override { return 4; }
};

}  // namespace helpc::testing
