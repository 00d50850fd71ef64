/*
 * Declares the C-callable entry points of the reporting library: start-up and shut-down, a
 * product's global extend parameters, and action, custom and error reports, the error report also
 * in a synchronous form. Each takes UTF-16 texts and most report success as a bool.
 */
#pragma once
// The exports of libstatpost. Texts are NUL-terminated UTF-16; NULL counts as empty.

#include <stdbool.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Default visibility keeps these symbols exported even when the library is built with hidden
// visibility.
#define STATPOST_EXPORT __attribute__((visibility("default")))
#ifdef __cplusplus
// Only C++ knows noexcept; C callers see plain declarations.
#define STATPOST_NOEXCEPT noexcept
#else
#define STATPOST_NOEXCEPT
#endif

typedef struct StatpostReportInfo {
  const char16_t* gam;
  const char16_t* gse;
  const char16_t* ref;
  const char16_t* pas;
  // Only this member packs several fields into one text; the others each hold one value.
  const char16_t* custom;  // extra fields: "k=v&k2=v2", "k:v,k2:v2" or an object text {"k":"v"}
} StatpostReportInfo;

STATPOST_EXPORT bool PostAction(const char16_t* gam, const char16_t* pid, int64_t ati, const char16_t* pro) STATPOST_NOEXCEPT;
STATPOST_EXPORT bool PostCustomInfo(const StatpostReportInfo* info, const char16_t* act, bool encrypt, int64_t ati,
                                    const char16_t* pro) STATPOST_NOEXCEPT;
STATPOST_EXPORT bool PostError(const StatpostReportInfo* info, int errorCode, int subErrorCode,
                               const char16_t* content, int64_t ati, const char16_t* pro) STATPOST_NOEXCEPT;
STATPOST_EXPORT bool PostErrorSync(const StatpostReportInfo* info, int errorCode, int subErrorCode,
                                   const char16_t* content, int64_t ati, const char16_t* pro) STATPOST_NOEXCEPT;
STATPOST_EXPORT void SetGlobalExtendParam(const char16_t* params) STATPOST_NOEXCEPT;
STATPOST_EXPORT void ShutDownTallyModule(void) STATPOST_NOEXCEPT;
STATPOST_EXPORT bool StartUpTallyModule(const char16_t* product, const char16_t* source, const char16_t* pro,
                                        const char16_t* userId) STATPOST_NOEXCEPT;

#ifdef __cplusplus
}
#endif
