#pragma once
// What a caller of the update library needs: the task parameters, stages and error codes, and the
// task interface. The library itself is loaded at run time and found by createUpdateTask.

#include "ksbase/KsComponent.h"
#include "ksbase/sigslot.h"

#include <QtGlobal>

#include <memory>
#include <string>

using TASKID = quint32;

enum UPDATE_TASK_STAGE : int {
  UPDATE_TASK_STAGE_NONE = 0,
  UPDATE_TASK_STAGE_DOWNLOADING = 1,
  UPDATE_TASK_STAGE_DOWNLOADED = 2,  // received and checked
  UPDATE_TASK_STAGE_INSTALLING = 3,
  UPDATE_TASK_STAGE_FINISHED = 4,
};

enum UPDATE_TASK_ERROR : int {
  UPDATE_TASK_ERROR_NONE = 0,
  UPDATE_TASK_ERROR_NETWORK = 1,
  UPDATE_TASK_ERROR_CHECK = 2,     // the digest of the download is not the one given
  UPDATE_TASK_ERROR_RECREATE = 3,  // the task cannot go on; make a new one
  UPDATE_TASK_ERROR_INSTALL = 4,
  UPDATE_TASK_ERROR_LIBRARY = 5,   // the update library is missing (reported by its callers)
  UPDATE_TASK_ERROR_PARAMS = 6,    // a URL that is not http or https, a bad digest text, a bad kind
};

constexpr int kDownloadKindHttp = 2;
constexpr int kCheckKindNone = 0;
constexpr int kCheckKindMd5 = 2;
constexpr int kInstallKindStoreFile = 17;  // store the download as the file the path names; no mark file
constexpr int kInstallKindUnpack7z = 33;   // unpack the 7z download into the path, then write "~" + md5 there

struct DOWNLOAD_TASK_PARAMS {
  int kind { 0 };
  int reserved { 0 };
  std::u16string url;
  int checkKind { 0 };
  std::string md5;  // 32 hexadecimal digits
};

struct INSTALL_TASK_PARAMS {
  int kind { 0 };
  std::u16string path;  // absolute folder ending with '/' (unpack), or file (store)
  std::u16string reserved;
  std::u16string commands;
};

constexpr char IKSUpdateTask_UUID[] = "IKSUpdateTask_UUID";

// Notifications come on the thread that made the task.
struct IKSUpdateTask : ksComponentBase {
  // The order of these operations is part of the interface.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual UPDATE_TASK_STAGE stage() = 0;
  virtual UPDATE_TASK_ERROR error() = 0;
  virtual qint64 downloadedBytes() = 0;
  virtual qint64 totalBytes() = 0;
  virtual sigslot::signal<UPDATE_TASK_STAGE>& completed() = 0;
  virtual sigslot::signal<UPDATE_TASK_STAGE, UPDATE_TASK_ERROR>& errored() = 0;
  virtual sigslot::signal<IKSUpdateTask*>& taskCreated() = 0;

 protected:
  ~IKSUpdateTask() = default;
};

// Room on disk that a task's download shares with its caller's other downloads: each piece is
// reserved before it is written and the whole is released when the task ends. Called on the
// task's thread.
struct IKSDownloadBudget {
  virtual bool reserve(qint64 bytes) = 0;  // false: no room; the download fails
  virtual void release(qint64 bytes) = 0;

 protected:
  ~IKSDownloadBudget() = default;
};

constexpr char IKSUpdateTaskBudget_UUID[] = "IKSUpdateTaskBudget_UUID";

// Answered by a task that counts its download in a budget; set before start.
struct IKSUpdateTaskBudget : ksComponentBase {
  virtual void setDownloadBudget(std::shared_ptr<IKSDownloadBudget> budget) = 0;

 protected:
  ~IKSUpdateTaskBudget() = default;
};

// Exported by the update library; the task comes with one reference for the caller.
using CreateUpdateTaskFunction = IKSUpdateTask* (*)(const DOWNLOAD_TASK_PARAMS*, const INSTALL_TASK_PARAMS*);
extern "C" IKSUpdateTask* createUpdateTask(const DOWNLOAD_TASK_PARAMS* download,
                                           const INSTALL_TASK_PARAMS* install) noexcept;
