// TaskRunners for tests of work split into pieces: one that runs the tasks
// one after another from the last (so a result that depends on the order
// shows), one that starts a thread per task, and one that runs out of
// memory at a given task.
#pragma once

#include <new>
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

// Runs the tasks in order, one after another, but throws std::bad_alloc in
// place of its `fail_at`-th task (counted over all its runs from 0),
// dropping the rest of that run; the tasks before it have had their effect
// (a piece's text written, say).
class OutOfMemoryRunner : public TaskRunner {
 public:
  OutOfMemoryRunner(unsigned width, size_t fail_at) : width_(width), fail_at_(fail_at) {}
  void Run(size_t n, const std::function<void(size_t)>& task) override {
    for (size_t i = 0; i < n; ++i) {
      if (tasks++ == fail_at_) throw std::bad_alloc();
      task(i);
    }
  }
  unsigned Width() const override { return width_; }
  size_t tasks = 0;  // tasks begun or failed so far

 private:
  unsigned width_;
  size_t fail_at_;
};

}  // namespace helpc::testing
