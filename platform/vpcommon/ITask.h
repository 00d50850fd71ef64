#pragma once
// Tasks of the task service: shared between the poster that makes them and the worker that runs them.

#include <memory>

namespace vp {

class ITask {
 public:
  virtual ~ITask() = default;
  virtual void Run() = 0;
};

// A task that can be told, from any thread, not to do its work when it runs.
class ICancelableTask : public ITask {
 public:
  virtual void Cancel() = 0;
};

using TaskPtr = std::shared_ptr<ITask>;

}  // namespace vp
