#pragma once
// The host's side of a download: it starts every task it is handed and notes the errors.

#include "addonmanager/KSUpdateTaskQTWarper.h"

#include <QList>

struct TaskStartingHost : sigslot::has_slots {
  QList<KSUpdateTaskQTWarper*> tasks;
  QList<int> errors;
  void onStarted(uint, const QString&, uint, const QString&, QObject* task, bool) {
    auto* warper = qobject_cast<KSUpdateTaskQTWarper*>(task);
    tasks << warper;
    QObject::connect(warper, &KSUpdateTaskQTWarper::sigError,
                     [this](UPDATE_TASK_STAGE, UPDATE_TASK_ERROR error, TASKID) { errors << error; });
    warper->start();
  }
};
