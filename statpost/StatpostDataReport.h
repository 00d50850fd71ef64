#pragma once
// The process's one report object: start-up fields and the machine description, the task service
// that sends queued reports on its worker thread, the machine-id thread and the shared parameter
// block. Made by the first export call, gone at process exit: the libraries its threads use are set
// up as it is made, so that their own clean-up at exit comes after its destructor has joined those
// threads. Every method may be called from any thread; the fields are read under a lock, and the
// machine id appears whole or not at all.
//
// A forked child has none of its parent's threads. It leaves the parent's workers as they were
// (tearing them down would wait for ever on threads that are not there) and starts as a process
// that has not started up: same fields, workers of its own that run once it starts up.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ForkAware.h"
#include "ReportBuilder.h"
#include "SharedParameterBlock.h"
#include "StatpostSettings.h"
#include "vpcommon/VPTaskSvc.h"
#include "vpcommon/VPThread.h"

namespace vp::tally {

class CWinInetHttpBase;

class StatpostDataReport : private ForkAware {
 public:
  static StatpostDataReport& Instance();

  StatpostDataReport();
  ~StatpostDataReport();
  StatpostDataReport(const StatpostDataReport&) = delete;
  StatpostDataReport& operator=(const StatpostDataReport&) = delete;

  // Idempotent while running; true when the task service runs.
  bool startUp(const std::u16string& product, const std::u16string& source, const std::u16string& defaultPro,
               const std::u16string& userId);
  // Stops sending (a send in progress is cancelled) and joins the threads; the shared block stays
  // attached until process exit. Harmless without start-up.
  void shutDown();

  bool postAction(const std::u16string& gam, const std::u16string& pid, std::int64_t ati, const std::u16string& pro);
  bool postCustomInfo(ReportRequest request, bool encrypt);
  bool postError(ReportRequest request, bool synchronous);
  void setGlobalExtendParam(const std::u16string& params);

  // Sends one query at once on the calling thread; true when the server took it.
  bool send(const std::u16string& query);

  ReportFields fields() const;
  SharedParameterBlock& parameterBlock() { return m_block; }

 private:
  // What belongs to the threads of one process, and so is not a forked child's to touch.
  struct Workers {
    std::mutex lifecycleMutex;  // start-up and shut-down one at a time

    std::mutex sendMutex;  // activeClients, sendsAborted
    std::set<CWinInetHttpBase*> activeClients;
    bool sendsAborted { false };  // while shutting down

    VPThread machineIdThread;
    VPTaskSvc taskSvc;
    Workers* olderLeftBehind { nullptr };  // the next in s_leftByParents
  };

  StatpostSettings currentSettings() const;
  std::u16string queryFor(const ReportRequest& request, bool encrypt);
  bool queue(std::u16string query);
  void computeMachineId();

  void beforeFork() override;
  void afterForkInParent() override;
  void afterForkInChild() override;

  mutable std::mutex m_mutex;  // m_fields, m_settings, m_started
  ReportFields m_fields;
  StatpostSettings m_settings;
  bool m_started { false };

  SharedParameterBlock m_block;
  // Replaced only in a forked child, before it runs anything else.
  std::unique_ptr<Workers> m_workers { std::make_unique<Workers>() };
  // In a forked child, the workers of its parents: left as they were, never torn down, and kept
  // where they can be found for as long as the process lives.
  static Workers* s_leftByParents;
};

}  // namespace vp::tally
