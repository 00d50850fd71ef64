// The library's seven exports. No exception leaves them: a failure is a false result or nothing.

#include <string>

#include "Statpost.h"
#include "exportguard/ExportGuard.h"
#include "StatpostDataReport.h"
#include "StatpostLog.h"

using vp::tally::ReportRequest;
using vp::tally::StatpostDataReport;

namespace {

// A null pointer becomes an empty string, so every export accepts null texts.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// With a null info the five info fields stay empty; ati and pro are set either way.
ReportRequest FromInfo(const StatpostReportInfo* info, std::int64_t ati, const char16_t* pro) {
  ReportRequest request;
  if (info != nullptr) {
    request.gam = Text(info->gam);
    request.gse = Text(info->gse);
    request.ref = Text(info->ref);
    request.pas = Text(info->pas);
    request.custom = Text(info->custom);
  }
  request.ati = ati;
  request.pro = Text(pro);
  return request;
}

// Hands the call to ks_export::Guarded with the export's name, the failure value and a logger that
// passes each line through "%s", so a '%' in it is never read as a format; failure must have the
// call's own result type.
template <typename Call>
auto Guarded(const char* name, Call call, decltype(call()) failure) noexcept -> decltype(call()) {
  return ks_export::Guarded(name, failure, [](const std::string& line) { vp::tally::StatpostLog("%s", line.c_str()); },
                            call);
}

}  // namespace

extern "C" {

bool PostAction(const char16_t* gam, const char16_t* pid, int64_t ati, const char16_t* pro) noexcept {
  return Guarded("PostAction", [&] {
    return StatpostDataReport::Instance().postAction(Text(gam), Text(pid), ati, Text(pro));
  }, false);
}

bool PostCustomInfo(const StatpostReportInfo* info, const char16_t* act, bool encrypt, int64_t ati,
                    const char16_t* pro) noexcept {
  return Guarded("PostCustomInfo", [&] {
    ReportRequest request = FromInfo(info, ati, pro);
    request.act = Text(act);
    return StatpostDataReport::Instance().postCustomInfo(std::move(request), encrypt);
  }, false);
}

// Not exported; PostError and PostErrorSync differ only in the synchronous flag they pass.
static bool PostErrorReport(const StatpostReportInfo* info, int errorCode, int subErrorCode, const char16_t* content,
                            int64_t ati, const char16_t* pro, bool synchronous) {
  ReportRequest request = FromInfo(info, ati, pro);
  request.errorCode = errorCode;
  request.subErrorCode = subErrorCode;
  request.content = Text(content);
  return StatpostDataReport::Instance().postError(std::move(request), synchronous);
}

bool PostError(const StatpostReportInfo* info, int errorCode, int subErrorCode, const char16_t* content, int64_t ati,
               const char16_t* pro) noexcept {
  return Guarded("PostError", [&] {
    return PostErrorReport(info, errorCode, subErrorCode, content, ati, pro, false);
  }, false);
}

bool PostErrorSync(const StatpostReportInfo* info, int errorCode, int subErrorCode, const char16_t* content,
                   int64_t ati, const char16_t* pro) noexcept {
  return Guarded("PostErrorSync", [&] {
    return PostErrorReport(info, errorCode, subErrorCode, content, ati, pro, true);
  }, false);
}

// The lambda returns 0 only to give Guarded a result type; the value is dropped.
void SetGlobalExtendParam(const char16_t* params) noexcept {
  Guarded("SetGlobalExtendParam", [&] {
    StatpostDataReport::Instance().setGlobalExtendParam(Text(params));
    return 0;
  }, 0);
}

// Same pattern as above: the 0 exists for Guarded and is never returned to the caller.
void ShutDownTallyModule(void) noexcept {
  Guarded("ShutDownTallyModule", [] {
    StatpostDataReport::Instance().shutDown();
    return 0;
  }, 0);
}

// All four texts may be null and reach startUp as empty strings.
bool StartUpTallyModule(const char16_t* product, const char16_t* source, const char16_t* pro,
                        const char16_t* userId) noexcept {
  return Guarded("StartUpTallyModule", [&] {
    return StatpostDataReport::Instance().startUp(Text(product), Text(source), Text(pro), Text(userId));
  }, false);
}

}  // extern "C"
