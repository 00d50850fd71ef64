#pragma once
// Builds the query of one report: the common part that describes the machine and the installation,
// the product's extend parameters, the report's own fields and a custom report's free fields, merged
// into one map of short keys and written in key order. In a plain query keys and values are
// URL-encoded one by one, so no value can end another or add keys; an encrypted query carries the
// written-out text as it is. Holds no state; runs on the caller's thread.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "KeyValueCodec.h"

namespace vp::tally {

// What the report object knows about the machine and the installation when a report is built.
struct ReportFields {
  std::u16string defaultPro;
  std::u16string product;
  std::u16string source;
  std::u16string userId;
  std::u16string osName;
  std::u16string browserVersion;
  std::u16string screenResolution;
  std::u16string colourDepth;
  std::u16string language;
  std::u16string hostVersion;
  std::u16string machineId;
};

enum class ReportKind { Action, Error, Custom };

// One report as the exports receive it; NULL texts are empty here.
struct ReportRequest {
  ReportKind kind { ReportKind::Action };
  std::u16string act;  // custom reports only
  std::u16string gam;
  std::u16string gse;
  std::u16string ref;
  std::u16string pas;
  std::u16string custom;
  std::u16string pid;  // action reports only
  int errorCode { 0 };
  int subErrorCode { 0 };
  std::u16string content;
  std::int64_t ati { 0 };
  std::u16string pro;
};

class ReportBuilder {
 public:
  // localNow gives the time of reports whose ati is 0.
  static KeyValueMap Build(const ReportFields& fields, const std::u16string& extendParams, const ReportRequest& request,
                           const std::tm& localNow);
  // "k=v&..." with each key and value URL-encoded (UTF-8).
  static std::u16string PlainQuery(const KeyValueMap& map);
  // "param=" and the URL-encoded base64 of the Triple DES cipher text of the written-out query
  // (UTF-8, nothing URL-encoded); nothing when the key is not 24 bytes or the cipher fails.
  static std::optional<std::u16string> EncryptedQuery(const KeyValueMap& map, const std::string& key);

  static std::u16string TimeText(const std::tm& time);  // 14 digits, "%04d%02d%02d%02d%02d%02d"
  static KeyValueMap CommonMap(const ReportFields& fields, const std::u16string& extendParams);
};

}  // namespace vp::tally
