// Reports built per second (no network), and reports posted per second end to end to a loopback
// server, beside a plain libcurl loop that posts the same query to the same server in the same run.
//   build/bin/statpost_bench

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ReportBuilder.h"
#include "Statpost.h"
#include "StatpostDataReport.h"
#include "kernel/TextConversion.h"
#include "testing/LoopbackHttpServer.h"

using vp::tally::ReportBuilder;
using vp::tally::ReportFields;
using vp::tally::ReportKind;
using vp::tally::ReportRequest;

namespace {

// Set by main before any benchmark runs; the loopback benchmarks read the server's request count,
// its base URL and its recorded queries through it.
ks_testing::LoopbackHttpServer* g_server = nullptr;

ReportFields Machine() {
  ReportFields fields;
  fields.defaultPro = u"100";
  fields.product = u"veyo";
  fields.source = u"desk";
  fields.userId = u"1234567";
  fields.osName = u"WindowsGetFailed";
  fields.browserVersion = u"msie0.0";
  fields.screenResolution = u"1920.1080";
  fields.colourDepth = u"32";
  fields.language = u"zh_cn";
  fields.hostVersion = u"(3.1.0.12)-3.1.0.12";
  fields.machineId = u"0123456789abcdef0123456789abcdef";
  return fields;
}

ReportRequest ErrorRequest() {
  ReportRequest request;
  request.kind = ReportKind::Error;
  request.gam = u"chess";
  request.errorCode = 404;
  request.subErrorCode = 2;
  request.content = u"下载失败: connection reset";
  return request;
}

void BM_BuildPlainReport(benchmark::State& state) {
  const ReportFields fields = Machine();
  const ReportRequest request = ErrorRequest();
  // A zero-filled time, so every iteration builds from identical input.
  std::tm now {};
  for (auto _ : state) {
    // DoNotOptimize keeps the built query alive, so the build and the conversion to a plain query
    // are not dropped as unused.
    benchmark::DoNotOptimize(ReportBuilder::PlainQuery(ReportBuilder::Build(fields, u"chan=5&room=88", request, now)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildPlainReport);

void BM_BuildEncryptedReport(benchmark::State& state) {
  const ReportFields fields = Machine();
  ReportRequest request = ErrorRequest();
  // A custom report with a JSON payload, built without the extra parameters and then encrypted
  // with a fixed key.
  request.kind = ReportKind::Custom;
  request.custom = u"{\"duration\":\"15\"}";
  std::tm now {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ReportBuilder::EncryptedQuery(ReportBuilder::Build(fields, u"", request, now), "abcdefghijklmnopqrstuvwx"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildEncryptedReport);

void BM_PostErrorSyncLoopback(benchmark::State& state) {
  const StatpostReportInfo info {u"chess", nullptr, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    if (!PostErrorSync(&info, 404, 2, u"connection reset", 0, nullptr)) state.SkipWithError("send failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostErrorSyncLoopback)->UseRealTime()->MinTime(1.0);

// Each round queues a batch and waits until the server has all of it.
void BM_PostActionQueuedLoopback(benchmark::State& state) {
  constexpr int kBatch = 50;
  for (auto _ : state) {
    // The server keeps counting across every benchmark and round, so the target is the current
    // count plus this batch.
    const std::size_t expected = g_server->requestCount() + kBatch;
    for (int i = 0; i < kBatch; ++i) {
      if (!PostAction(u"chess", u"p1", 0, nullptr)) state.SkipWithError("queue refused");
    }
    // PostAction only queues, so waiting here makes each round measure delivery to the server, not
    // just queueing.
    if (!g_server->waitForRequests(expected, std::chrono::seconds(120))) state.SkipWithError("reports lost");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostActionQueuedLoopback)->UseRealTime()->MinTime(1.0);

// The same request as the library sends, made with libcurl directly: one handle per request.
void BM_PlainCurlLoopback(benchmark::State& state) {
  const StatpostReportInfo info {u"chess", nullptr, nullptr, nullptr, nullptr};
  // One real post first, so the server holds the library's exact query; every curl request below
  // reuses it.
  PostErrorSync(&info, 404, 2, u"connection reset", 0, nullptr);
  const std::string url = g_server->baseUrl() + "/data.do?" + g_server->requests().back().query();
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    // Headers with nothing after the colon remove libcurl's own Expect and Content-Type headers.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // An empty proxy string disables proxy use, including any proxy named in the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The unary plus turns the captureless lambda into a function pointer, the type
    // curl_easy_setopt's variadic argument needs; it discards the response body by reporting every
    // byte as taken.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("send failed");
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) state.SkipWithError("bad status");
    // Handle and header list are made and freed inside the loop, so each request pays the full
    // per-request setup.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCurlLoopback)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  std::string home = (std::filesystem::temp_directory_path() / "statpost-bench-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) return 1;
  // Includes the process id, so concurrent runs get separate shared-memory names; it is unlinked
  // after the module shuts down.
  const std::string shm = "/statpost-bench-" + std::to_string(getpid());
  // Every variable is set before StartUpTallyModule, so the sandbox paths, shared-memory name and
  // server URL are in place when the module starts.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("WINPORT_REGISTRY", (home + "/registry.sqlite").c_str(), 1);
  setenv("STATPOST_SHM_NAME", shm.c_str(), 1);
  ks_testing::LoopbackHttpServer server;
  g_server = &server;
  // Set only after the server exists, since its base URL is known only then.
  setenv("STATPOST_SERVER_URL", server.baseUrl().c_str(), 1);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  StartUpTallyModule(u"veyo", u"desk", u"100", u"1234567");
  SetGlobalExtendParam(u"chan=5&room=88");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The module is shut down before its shared memory and the temporary home are removed.
  ShutDownTallyModule();
  shm_unlink(shm.c_str());
  std::filesystem::remove_all(home);
  return 0;
}
