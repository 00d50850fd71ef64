#pragma once
// The process's one report object: start-up fields and the machine description, the task service
// that sends queued reports on its worker thread, the machine-id thread and the shared parameter
// block. Made by the first export call, gone at process exit. Every method may be called from any
// thread; the fields are read under a lock, and the machine id appears whole or not at all.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "ReportBuilder.h"
#include "SharedParameterBlock.h"
#include "StatpostSettings.h"
#include "vpcommon/VPTaskSvc.h"
#include "vpcommon/VPThread.h"

namespace vp::tally {

class CWinInetHttpBase;

class StatpostDataReport {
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
  StatpostSettings currentSettings() const;
  std::u16string queryFor(const ReportRequest& request, bool encrypt);
  bool queue(std::u16string query);
  void computeMachineId();

  mutable std::mutex m_mutex;  // m_fields, m_settings, m_started
  ReportFields m_fields;
  StatpostSettings m_settings;
  bool m_started { false };

  std::mutex m_sendMutex;  // m_activeClients, m_sendsAborted
  std::set<CWinInetHttpBase*> m_activeClients;
  bool m_sendsAborted { false };  // while shutting down

  std::mutex m_lifecycleMutex;  // start-up and shut-down one at a time
  SharedParameterBlock m_block;
  VPThread m_machineIdThread;
  VPTaskSvc m_taskSvc;
};

}  // namespace vp::tally
