#pragma once
// One queued report: sends its query through the report object when run, unless cancelled first.

#include <atomic>
#include <string>

#include "vpcommon/ITask.h"

namespace vp::tally {

class StatpostDataReport;

class StatpostSendTask : public ICancelableTask {
 public:
  StatpostSendTask(StatpostDataReport* target, std::u16string query) : m_target(target), m_query(std::move(query)) {}
  void Run() override;
  void Cancel() override { m_target.store(nullptr); }

 private:
  std::atomic<StatpostDataReport*> m_target;
  const std::u16string m_query;
};

}  // namespace vp::tally
