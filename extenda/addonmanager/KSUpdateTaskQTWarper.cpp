/*
 * Wraps one task of the update library in a QObject. The library's createUpdateTask entry is
 * loaded once, and start builds a task from the stored download and install records. The task's
 * sigslot completion, error and task-created signals are re-emitted as Qt signals tagged with a
 * process-wide id. The task can be replaced: after an UPDATE_TASK_ERROR_RECREATE error the next
 * start builds a fresh one, and a taskCreated signal swaps in the library's new task, restarting
 * it if start had been called. The destructor disconnects before stopping, so no callback reaches
 * a half-destroyed wrapper.
 */
#include "addonmanager/KSUpdateTaskQTWarper.h"

#include "KsAddonLog.h"
#include "ksutility/KsModule.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace {

constexpr TASKID kFirstTaskIdBase = 10000;
// The constructor pre-increments this atomic, so the first wrapper gets id 10001 and every later
// one a distinct id, even when wrappers are built on several threads.
QAtomicInteger<TASKID> g_lastTaskId { kFirstTaskIdBase };

std::u16string toU16(const QString& text) {
  // Copies the UTF-16 code units with no re-encoding; the length is QString::size, counted in code
  // units, not characters.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// Loaded once per process; null when the library or its entry is missing.
CreateUpdateTaskFunction createUpdateTaskFunction() {
  // These statics are guarded by the mutex, so only one thread does the first load. The others
  // wait and then read the same result.
  static std::mutex mutex;
  static bool tried = false;
  static CreateUpdateTaskFunction function = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!tried) {
    // Set before the load is tried, so a failed load is logged once and never retried; the
    // function then stays null for the life of the process.
    tried = true;
    // Static, so the library is never unloaded and the resolved entry pointer stays valid.
    static QLibrary library;
    library.setFileName(KSUpdateTaskQTWarper::updateLibraryPath());
    if (library.load()) {
      function = reinterpret_cast<CreateUpdateTaskFunction>(library.resolve("createUpdateTask"));
    } else {
      ADDON_LOG(1, QStringLiteral("cannot load ") + library.fileName() + QStringLiteral(": ") + library.errorString());
    }
  }
  return function;
}

}  // namespace

QString KSUpdateTaskQTWarper::updateLibraryPath() {
  static const QString kLibraryName = QStringLiteral("libksupdate.so");
  // Finds the folder of the module that holds this code from the address of a function inside it.
  const QString folder = KsUtility::system::moduleFolderOf(reinterpret_cast<const void*>(&createUpdateTaskFunction));
  const QString beside = folder + kLibraryName;
  // For example, with the folder "/opt/app/bin/", this tries "/opt/app/bin/libksupdate.so" first,
  // then "/opt/app/lib/libksupdate.so".
  if (QFileInfo::exists(beside)) return beside;
  return QFileInfo(folder + QStringLiteral("../lib/") + kLibraryName).absoluteFilePath();
}

DOWNLOAD_TASK_PARAMS KSUpdateTaskQTWarper::httpDownload(const QString& url, int checkKind, const QString& md5) {
  DOWNLOAD_TASK_PARAMS download;
  download.kind = kDownloadKindHttp;
  download.url = toU16(url);
  download.checkKind = checkKind;
  download.md5 = md5.toStdString();
  return download;
}

INSTALL_TASK_PARAMS KSUpdateTaskQTWarper::install(int kind, const QString& path, const QString& commands) {
  INSTALL_TASK_PARAMS install;
  install.kind = kind;
  install.path = toU16(path);
  install.commands = toU16(commands);
  return install;
}

KSUpdateTaskQTWarper::KSUpdateTaskQTWarper(const DOWNLOAD_TASK_PARAMS& download, const INSTALL_TASK_PARAMS& install,
                                           QObject* parent)
    : QObject(parent), m_taskId(++g_lastTaskId), m_download(download), m_install(install) {
  // These types travel through sigComplete and sigError over queued connections, so they must be
  // registered with the meta-type system.
  qRegisterMetaType<UPDATE_TASK_STAGE>("UPDATE_TASK_STAGE");
  qRegisterMetaType<UPDATE_TASK_ERROR>("UPDATE_TASK_ERROR");
  qRegisterMetaType<TASKID>("TASKID");
}

KSUpdateTaskQTWarper::~KSUpdateTaskQTWarper() {
  if (m_task) {
    // The raw pointer is kept before detaching, so the stop call can neither reach this wrapper's
    // slots nor depend on m_task still being set.
    IKSUpdateTask* task = m_task.get();
    detach();
    task->stop();
  }
  m_task.reset();
}

void KSUpdateTaskQTWarper::attach(IKSUpdateTask* task) {
  // Adopts the caller's reference without adding one; onTaskCreated adds a reference first for
  // this reason. Assigning to m_task releases any previous task.
  m_task = comptr<IKSUpdateTask>::adopt(task);
  if (m_budget) {
    const comptr<IKSUpdateTaskBudget> counted = m_task.query<IKSUpdateTaskBudget>(IKSUpdateTaskBudget_UUID);
    // The budget is an optional interface of the task. A task without it is logged, and its
    // download then runs without being counted.
    if (counted) {
      counted->setDownloadBudget(m_budget);
    } else {
      ADDON_LOG(1, QStringLiteral("the update library counts no download in a budget"));
    }
  }
  task->completed().connect(this, &KSUpdateTaskQTWarper::onTaskCompleted);
  task->errored().connect(this, &KSUpdateTaskQTWarper::onTaskErrored);
  task->taskCreated().connect(this, &KSUpdateTaskQTWarper::onTaskCreated);
}

void KSUpdateTaskQTWarper::detach() {
  // Tolerates having no task, so the destructor, start and onTaskCreated can call it
  // unconditionally.
  if (!m_task) return;
  m_task->completed().disconnect(this);
  m_task->errored().disconnect(this);
  m_task->taskCreated().disconnect(this);
}

void KSUpdateTaskQTWarper::start() {
  m_started = true;
  // Only this error drops the old task. Any other error keeps it, and the next start restarts the
  // same task.
  if (m_lastError == UPDATE_TASK_ERROR_RECREATE) {
    detach();
    m_task.reset();
    m_lastError = UPDATE_TASK_ERROR_NONE;
  }
  if (!m_task) {
    const CreateUpdateTaskFunction create = createUpdateTaskFunction();
    IKSUpdateTask* task = create ? create(&m_download, &m_install) : nullptr;
    if (task == nullptr) {
      // No task is kept after this, so a later start asks the create entry again. The library
      // itself is not reloaded.
      emit sigError(UPDATE_TASK_STAGE_NONE, UPDATE_TASK_ERROR_LIBRARY, m_taskId);
      return;
    }
    attach(task);
  }
  m_task->start();
}

bool KSUpdateTaskQTWarper::query(UPDATE_TASK_STAGE& stage, UPDATE_TASK_ERROR& error, qint64& downloaded,
                                 qint64& total) {
  if (!m_task) return false;
  stage = m_task->stage();
  error = m_task->error();
  // Keeps the highest count seen. For example, if 500 bytes were reported and a replaced task then
  // reports 0, the result is still 500.
  m_maxDownloaded = qMax(m_maxDownloaded, m_task->downloadedBytes());
  downloaded = m_maxDownloaded;
  total = m_task->totalBytes();
  return true;
}

void KSUpdateTaskQTWarper::onTaskCompleted(UPDATE_TASK_STAGE stage) { emit sigComplete(stage, m_taskId); }

void KSUpdateTaskQTWarper::onTaskErrored(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error) {
  m_lastError = error;
  emit sigError(stage, error, m_taskId);
}

void KSUpdateTaskQTWarper::onTaskCreated(IKSUpdateTask* task) {
  // The library replaced the task. The old one is disconnected, and the new one gets a reference
  // of its own before attach adopts it.
  detach();
  task->addRef();
  attach(task);
  // The new task is started only if start was already called, so a task that has not been started
  // stays idle.
  if (m_started) m_task->start();
  emit sigTaskCreated();
}
