#include "ksupdate/KsUpdateTypes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct Listener : sigslot::has_slots {
  std::vector<std::pair<int, int>> errors;
  void onError(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error) { errors.emplace_back(stage, error); }
};

DOWNLOAD_TASK_PARAMS downloadOf(const char16_t* url, std::string md5 = "00112233445566778899aabbccddeeff") {
  DOWNLOAD_TASK_PARAMS params;
  params.kind = kDownloadKindHttp;
  params.url = url;
  params.checkKind = kCheckKindMd5;
  params.md5 = std::move(md5);
  return params;
}

TEST(KsUpdateTaskTest, RefusesWhatItCannotFetchSafelyBeforeAnyRequest) {
  static int argc = 1;
  static char name[] = "ksupdate_tests";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  INSTALL_TASK_PARAMS install;
  install.kind = kInstallKindUnpack7z;
  install.path = u"/nonexistent/addons/1/v1/";
  const DOWNLOAD_TASK_PARAMS cases[] = {
      downloadOf(u"file:///etc/passwd"),
      downloadOf(u"ftp://127.0.0.1/x"),
      downloadOf(u"not a url at all"),
      downloadOf(u"http://127.0.0.1:9/x", "../../etc"),
  };
  DOWNLOAD_TASK_PARAMS unchecked = downloadOf(u"http://127.0.0.1:9/x", "");
  unchecked.checkKind = kCheckKindNone;
  INSTALL_TASK_PARAMS unknownKind = install;
  unknownKind.kind = 5;
  const std::pair<DOWNLOAD_TASK_PARAMS, INSTALL_TASK_PARAMS> kinds[] = {
      {unchecked, install},                              // a package needs its digest for the mark file
      {downloadOf(u"http://127.0.0.1:9/x"), unknownKind},
  };
  for (const auto& [params, installParams] : kinds) {
    comptr<IKSUpdateTask> task = comptr<IKSUpdateTask>::adopt(createUpdateTask(&params, &installParams));
    Listener listener;
    task->errored().connect(&listener, &Listener::onError);
    task->start();
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].second, UPDATE_TASK_ERROR_PARAMS);
  }
  for (const DOWNLOAD_TASK_PARAMS& params : cases) {
    comptr<IKSUpdateTask> task = comptr<IKSUpdateTask>::adopt(createUpdateTask(&params, &install));
    ASSERT_TRUE(task);
    Listener listener;
    task->errored().connect(&listener, &Listener::onError);
    task->start();
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].second, UPDATE_TASK_ERROR_PARAMS);
    EXPECT_EQ(task->error(), UPDATE_TASK_ERROR_PARAMS);
    EXPECT_EQ(task->stage(), UPDATE_TASK_STAGE_NONE);
  }
  EXPECT_EQ(createUpdateTask(nullptr, &install), nullptr);
}

}  // namespace
