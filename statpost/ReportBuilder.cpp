/*
 * Turns one report request into a map of short keys and then into query text. Build starts from
 * CommonMap (fixed constants, machine fields, then the product's extend parameters, each key
 * keeping its first value). It then lays the kind's own fields over that, and for custom reports
 * the caller's free fields, skipping empty values. PlainQuery or EncryptedQuery writes the map
 * out.
 */
#include "ReportBuilder.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "KeyMap.h"
#include "kernel/TextConversion.h"
#include "vpcommon/VPCoder.h"

namespace vp::tally {

namespace {

// Decimal text widened to UTF-16, e.g. -5 becomes u"-5".
std::u16string Number(long long value) { return winport::Utf8ToUtf16(std::to_string(value)); }

const std::u16string& OrDefault(const std::u16string& value, const std::u16string& fallback) {
  return value.empty() ? fallback : value;
}

// The report's own fields, in the order they are listed for its kind.
std::vector<std::pair<std::u16string, std::u16string>> OwnFields(const ReportFields& fields,
                                                                 const ReportRequest& request, const std::tm& now) {
  static const std::u16string kDefault = u"default";
  // An ati of 0 means now, as TimeText of the caller's local time; any other value, such as
  // 1700000000, goes out as its decimal text.
  const std::u16string ati = request.ati == 0 ? ReportBuilder::TimeText(now) : Number(request.ati);
  const std::u16string& pro = OrDefault(request.pro, fields.defaultPro);
  switch (request.kind) {
    case ReportKind::Action:
      // Action reports take gam and pid as given, with no fallback, and always carry gse as
      // "default".
      return {{u"act", u"/click"}, {u"ati", ati},          {u"pro", pro},         {u"gam", request.gam},
              {u"gse", kDefault},  {u"pas", fields.product}, {u"pid", request.pid}, {u"ref", fields.source}};
    case ReportKind::Error:
      return {{u"act", u"/error"},
              {u"ati", ati},
              {u"pro", pro},
              {u"gam", OrDefault(request.gam, kDefault)},
              {u"gse", OrDefault(request.gse, kDefault)},
              {u"pas", OrDefault(request.pas, fields.product)},
              {u"sub_error_code", Number(request.subErrorCode)},
              {u"error_code", Number(request.errorCode)},
              {u"content", request.content},
              {u"ref", OrDefault(request.ref, fields.source)}};
    // The act value comes from the caller; when it is empty, Build drops it and the report has no
    // act.
    case ReportKind::Custom:
      return {{u"act", request.act},
              {u"ati", ati},
              {u"pro", pro},
              {u"gam", OrDefault(request.gam, kDefault)},
              {u"gse", OrDefault(request.gse, kDefault)},
              {u"pas", OrDefault(request.pas, fields.product)},
              {u"ref", OrDefault(request.ref, fields.source)}};
  }
  return {};
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the offsets: tm_mon 0 prints as "01". A
// four-digit year gives 14 digits.
std::u16string ReportBuilder::TimeText(const std::tm& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
  return winport::Utf8ToUtf16(text);
}

KeyValueMap ReportBuilder::CommonMap(const ReportFields& fields, const std::u16string& extendParams) {
  const std::pair<const char16_t*, const std::u16string*> common[] = {
      {u"mid", &fields.machineId},       {u"rso", &fields.source},          {u"ive", &fields.hostVersion},
      {u"uve", &fields.hostVersion},     {u"os", &fields.osName},           {u"bve", &fields.browserVersion},
      {u"sre", &fields.screenResolution}, {u"sco", &fields.colourDepth},     {u"lla", &fields.language},
      {u"veyouid", &fields.userId},
  };
  // These constants go in first and emplace never overwrites, so no common field or extend
  // parameter changes them.
  KeyValueMap map = {{u"fla", u"Y"}, {u"cha", u"Veyo"}, {u"jav", u"1"}, {u"coo", u"1"}, {u"nve", u"1.0"}};
  for (const auto& [key, value] : common) map.emplace(key, *value);
  // A common field wins over an extend parameter of the same key, even when it is empty.
  KeyValueMap extend;
  KeyValueCodec::Parse(extendParams, extend);
  // Keys already present stay untouched by emplace, so extend parameters only add keys.
  for (auto& [key, value] : extend) map.emplace(key, std::move(value));
  return map;
}

KeyValueMap ReportBuilder::Build(const ReportFields& fields, const std::u16string& extendParams,
                                 const ReportRequest& request, const std::tm& localNow) {
  KeyValueMap map = CommonMap(fields, extendParams);
  for (auto& [key, value] : OwnFields(fields, request, localNow)) {
    // Own fields replace common ones under the same key through operator[], but empty ones are
    // skipped, so an empty own field never blanks a common or extend value.
    if (!value.empty()) map[TranslateKey(key)] = std::move(value);
  }
  if (request.kind == ReportKind::Custom && !request.custom.empty()) {
    KeyValueMap custom;
    KeyValueCodec::ParseLoose(request.custom, custom);
    // Custom fields come last, so they override even the report's own fields, such as ati or pro.
    for (auto& [key, value] : custom) {
      if (!value.empty()) map[TranslateKey(key)] = std::move(value);
    }
  }
  return map;
}

std::u16string ReportBuilder::PlainQuery(const KeyValueMap& map) {
  std::string query;
  for (const auto& [key, value] : map) {
    // Pairs with an empty key or value are left out entirely, and '&' goes only between written
    // pairs, so the query never starts or ends with one.
    if (key.empty() || value.empty()) continue;
    if (!query.empty()) query += '&';
    query += VPCoder::URLEncode(key);
    query += '=';
    query += VPCoder::URLEncode(value);
  }
  return VPCoder::Utf8ToWString(query);
}

std::optional<std::u16string> ReportBuilder::EncryptedQuery(const KeyValueMap& map, const std::string& key) {
  if (key.size() != VPCoder::kDes3KeyLength) return std::nullopt;
  // The server decrypts to the query as written out, not to its URL form.
  const std::string plain = VPCoder::WStringToUtf8(KeyValueCodec::Write(map));
  std::vector<unsigned char> cipher(static_cast<std::size_t>(VPCoder::Des3EncodedLength(static_cast<int>(plain.size()))));
  const int length = VPCoder::Des3Encode(reinterpret_cast<const unsigned char*>(plain.data()),
                                         static_cast<int>(plain.size()), reinterpret_cast<const unsigned char*>(key.data()),
                                         static_cast<int>(key.size()), cipher.data(), static_cast<int>(cipher.size()));
  if (length <= 0) return std::nullopt;
  // Base64 may contain '+', '/' and '=', which are reserved in a query, hence the URL encoding.
  const std::string encoded = VPCoder::URLEncode(VPCoder::encode_to_base64(cipher.data(), static_cast<std::size_t>(length)));
  return u"param=" + std::u16string(encoded.begin(), encoded.end());
}

}  // namespace vp::tally
