// Independent pieces of work handed to whoever can run them: a host tool
// runs them on threads, everything else one after another. The help tools
// split work so that the result is the same however the pieces are run.
#pragma once

#include <cstddef>
#include <functional>

namespace helpc {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs task(0) .. task(n - 1), each once, in any order and possibly at the
  // same time, and returns when all have ended. When a task throws (no
  // memory left), the tasks not yet begun may be dropped, and Run throws
  // that exception on once the others have ended.
  virtual void Run(size_t n, const std::function<void(size_t)>& task) = 0;
  // How many tasks run at the same time.
  virtual unsigned Width() const = 0;
};

}  // namespace helpc
