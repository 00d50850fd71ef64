// Runs from a folder with no update library beside it and none in ../lib, although the library
// exists in the build's library folder, which this program's run path names.

#include "addonmanager/KSUpdateTaskQTWarper.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(UpdateLibraryMissingTest, EveryTaskReportsTheMissingLibraryAtStageZero) {
  EXPECT_FALSE(QFileInfo::exists(KSUpdateTaskQTWarper::updateLibraryPath()));
  for (int i = 0; i < 2; ++i) {
    KSUpdateTaskQTWarper task(DOWNLOAD_TASK_PARAMS {}, INSTALL_TASK_PARAMS {});
    QList<QPair<int, int>> errors;
    QObject::connect(&task, &KSUpdateTaskQTWarper::sigError,
                     [&errors](UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error, TASKID) { errors << qMakePair(int(stage), int(error)); });
    task.start();
    EXPECT_EQ(errors, (QList<QPair<int, int>> {qMakePair(0, 5)}));
    UPDATE_TASK_STAGE stage;
    UPDATE_TASK_ERROR error;
    qint64 done = 0;
    qint64 total = 0;
    EXPECT_FALSE(task.query(stage, error, done, total));
  }
}

}  // namespace
