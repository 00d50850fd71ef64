/*
 * Keeps one process-wide reporter. Start-up gathers settings and a description of the machine into
 * ReportFields. Each report becomes query text through ReportBuilder, with this product's extend
 * parameters from the shared block, and is queued as a StatpostSendTask or sent at once to the
 * configured server. m_mutex guards the fields, settings and started flag, while each Workers
 * object has a lifecycle mutex ordering startUp against shutDown and a send mutex over the abort
 * flag and the clients in flight.
 */
#include "StatpostDataReport.h"

#include <ctime>
#include <exception>
#include <memory>

#include "CWinInetHttpBase.h"
#include "MachineId.h"
#include "StatpostLog.h"
#include "StatpostSendTask.h"
#include "SystemDescription.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "vpcommon/VPCoder.h"

namespace vp::tally {

namespace {

constexpr int kNoTaskLimit = -1;

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

void StatpostSendTask::Run() {
  if (StatpostDataReport* target = m_target.load()) target->send(m_query);
}

// Head of a chain, newest first, of the Workers a forked child inherited, linked through
// olderLeftBehind and kept reachable rather than destroyed.
StatpostDataReport::Workers* StatpostDataReport::s_leftByParents = nullptr;

// Built on the first call and destroyed at process exit, where its destructor shuts the workers
// down.
StatpostDataReport& StatpostDataReport::Instance() {
  static StatpostDataReport report;
  return report;
}

StatpostDataReport::StatpostDataReport() {
  // Libraries set up before this object is whole have their exit-time clean-up run after its
  // destructor, which joins the threads that use them.
  VPCoder::SetUpCrypto();
  winport::SetUpRegistry();
  watchForks();
}

StatpostDataReport::~StatpostDataReport() {
  stopWatchingForks();
  shutDown();
}

// m_mutex stays held across the fork so neither side sees it mid-update; each after-fork handler
// releases it.
void StatpostDataReport::beforeFork() { m_mutex.lock(); }

void StatpostDataReport::afterForkInParent() { m_mutex.unlock(); }

void StatpostDataReport::afterForkInChild() {
  // Their threads, and whatever those held of their locks and condition variables, are the parent's.
  Workers* parents = m_workers.release();
  parents->olderLeftBehind = s_leftByParents;
  s_leftByParents = parents;
  // A fresh Workers and m_started false let the child's next startUp reload settings and start
  // threads of its own.
  m_workers = std::make_unique<Workers>();
  m_started = false;
  m_mutex.unlock();
}

bool StatpostDataReport::startUp(const std::u16string& product, const std::u16string& source,
                                 const std::u16string& defaultPro, const std::u16string& userId) {
  Workers& workers = *m_workers;
  std::lock_guard<std::mutex> lifecycle(workers.lifecycleMutex);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated start-up changes nothing and only reports whether the task service runs.
    if (m_started) return workers.taskSvc.isRunning();
  }
  const StatpostSettings settings = StatpostSettings::Load();
  const std::optional<ScreenMode> screen = SystemDescription::Screen(settings.screen);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
    // Empty arguments keep whatever an earlier start-up set.
    if (!product.empty()) m_fields.product = product;
    if (!source.empty()) m_fields.source = source;
    if (!defaultPro.empty()) m_fields.defaultPro = defaultPro;
    if (!userId.empty()) m_fields.userId = userId;
    m_fields.osName = SystemDescription::OsName();
    m_fields.screenResolution = screen ? screen->resolution : std::u16string();
    m_fields.colourDepth = screen ? screen->colourDepth : std::u16string();
    m_fields.language = SystemDescription::Language();
    m_started = true;
  }
  // The block stays with the process from here to its exit, so that what this process set
  // outlives its shut-down while the process lives.
  m_block.attach();
  // The machine id is found on its own thread; until it is stored, reports go out with the mid the
  // fields held before, empty at first.
  workers.machineIdThread.Create([this] { computeMachineId(); });
  const std::u16string browser = SystemDescription::BrowserVersion();
  const std::u16string hostVersion = SystemDescription::HostVersion();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fields.browserVersion = browser;
    m_fields.hostVersion = hostVersion;
  }
  workers.taskSvc.initTaskSvc(kNoTaskLimit);
  return workers.taskSvc.runTaskSvc();
}

void StatpostDataReport::computeMachineId() {
  try {
    const std::u16string id = MachineId::Obtain();
    // An empty id leaves the stored one as it is.
    if (id.empty()) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fields.machineId = id;
  } catch (const std::exception& error) {
    StatpostLog("machine id failed: %s", error.what());
  }
}

void StatpostDataReport::shutDown() {
  Workers& workers = *m_workers;
  std::lock_guard<std::mutex> lifecycle(workers.lifecycleMutex);
  {
    std::lock_guard<std::mutex> lock(workers.sendMutex);
    workers.sendsAborted = true;
    // Aborting the clients in flight first lets a pending request end early, so stopping the task
    // service and joining below do not wait on the network.
    for (CWinInetHttpBase* client : workers.activeClients) client->Abort();
  }
  workers.taskSvc.stopTaskSvc();
  workers.machineIdThread.Join();
  {
    std::lock_guard<std::mutex> lock(workers.sendMutex);
    workers.sendsAborted = false;  // only the sends of the stopping library were cancelled
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_started = false;
}

StatpostSettings StatpostDataReport::currentSettings() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Before start-up, reports still go out with the settings of the moment.
  return m_started ? m_settings : StatpostSettings::Load();
}

ReportFields StatpostDataReport::fields() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fields;
}

std::u16string StatpostDataReport::queryFor(const ReportRequest& request, bool encrypt) {
  const ReportFields fields = this->fields();
  // Without a product there is no entry to look up, so no extend parameters are added.
  const std::u16string extend = fields.product.empty() ? std::u16string() : m_block.productParams(fields.product);
  const KeyValueMap map = ReportBuilder::Build(fields, extend, request, LocalNow());
  if (!encrypt) return ReportBuilder::PlainQuery(map);
  const std::string key = currentSettings().des3Key;
  // An empty return makes queue and send refuse the report.
  if (key.empty()) {
    StatpostLog("no Triple DES key is configured: the encrypted report is not sent");
    return {};
  }
  std::optional<std::u16string> query = ReportBuilder::EncryptedQuery(map, key);
  if (!query) {
    StatpostLog("the Triple DES key is not 24 bytes long: the encrypted report is not sent");
    return {};
  }
  return *query;
}

bool StatpostDataReport::queue(std::u16string query) {
  if (query.empty()) return false;
  VPTaskSvc& taskSvc = m_workers->taskSvc;
  const bool added = taskSvc.addTask(std::make_shared<StatpostSendTask>(this, std::move(query)), false);
  taskSvc.execTask(false, INFINITE);
  return added;
}

bool StatpostDataReport::postAction(const std::u16string& gam, const std::u16string& pid, std::int64_t ati,
                                    const std::u16string& pro) {
  // Both texts are required; an action report missing either is refused before anything is built.
  if (gam.empty() || pid.empty()) return false;
  ReportRequest request;
  request.kind = ReportKind::Action;
  request.gam = gam;
  request.pid = pid;
  request.ati = ati;
  request.pro = pro;
  return queue(queryFor(request, false));
}

bool StatpostDataReport::postCustomInfo(ReportRequest request, bool encrypt) {
  request.kind = ReportKind::Custom;
  return queue(queryFor(request, encrypt));
}

bool StatpostDataReport::postError(ReportRequest request, bool synchronous) {
  request.kind = ReportKind::Error;
  std::u16string query = queryFor(request, false);
  // A synchronous error report is sent on the caller's thread, and its result is that of the
  // request itself.
  return synchronous ? send(query) : queue(std::move(query));
}

void StatpostDataReport::setGlobalExtendParam(const std::u16string& params) {
  const std::u16string product = fields().product;
  if (product.empty()) {
    StatpostLog("extend parameters before start-up belong to no product and are dropped");
    return;
  }
  // Empty params remove this product's entry from the shared block.
  m_block.setProductParams(product, params);
}

bool StatpostDataReport::send(const std::u16string& query) {
  if (query.empty()) return false;
  const StatpostSettings settings = currentSettings();
  if (settings.serverUrl.empty()) {
    StatpostLog("no statistics server is configured: the report is dropped");
    return false;
  }
  // The URL is the server URL, then "/data.do?" and the query; an encrypted query thus reads
  // "param=" and the cipher text.
  const std::u16string url = winport::Utf8ToUtf16(settings.serverUrl) + u"/data.do?" + query;
  CWinInetHttpBase client;
  client.SetTimeOut(settings.timeoutMs);
  if (!client.Open()) return false;
  Workers& workers = *m_workers;
  {
    std::lock_guard<std::mutex> lock(workers.sendMutex);
    // Checked under the same mutex that shutDown uses, so a send that starts after the abort flag
    // was set never reaches the network.
    if (workers.sendsAborted) return false;
    workers.activeClients.insert(&client);
  }
  const bool result = client.Request(url.c_str(), nullptr, nullptr, 0, true);
  {
    std::lock_guard<std::mutex> lock(workers.sendMutex);
    // Removed before Close and before the stack-local client goes, so shutDown never aborts a
    // client that no longer exists.
    workers.activeClients.erase(&client);
  }
  client.Close();
  return result;
}

}  // namespace vp::tally
