/*
 * Tests how a report's key-value map and query text are built from the machine fields, the global
 * extend parameters and one request, at a fixed local time. FixedMachine supplies every common
 * field, Query builds and writes out the plain query, and Field reads one value back. The cases
 * pin down the exact bytes of each report kind, which source wins when keys collide, URL encoding,
 * and that values are never cut. They also check that an encrypted query decrypts to the
 * written-out map.
 */
#include <gtest/gtest.h>

#include "ReportBuilder.h"
#include "kernel/TextConversion.h"
#include "support/StatpostFixture.h"

using vp::tally::KeyValueMap;
using vp::tally::ReportBuilder;
using vp::tally::ReportFields;
using vp::tally::ReportKind;
using vp::tally::ReportRequest;

namespace {

ReportFields FixedMachine() {
  ReportFields fields;
  fields.defaultPro = u"100";
  fields.product = u"veyo";
  fields.source = u"desk";
  fields.userId = u"u42";
  fields.osName = u"WindowsGetFailed";
  fields.browserVersion = u"msie8.0";
  fields.screenResolution = u"1920.1080";
  fields.colourDepth = u"32";
  fields.language = u"zh_cn";
  fields.hostVersion = u"(1.2.3.4)-1.2.3.4";
  fields.machineId = u"0123456789abcdef0123456789abcdef";
  return fields;
}

// Only the date and clock fields are set; all the others stay zero.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time {};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

std::tm FixedTime() { return LocalTime(2026, 1, 2, 3, 4, 5); }

std::string Query(const ReportRequest& request, const std::u16string& extend = u"",
                  const ReportFields& fields = FixedMachine()) {
  // Always passes FixedTime, so a request whose ati is 0 gets "20260102030405".
  return winport::Utf16ToUtf8(ReportBuilder::PlainQuery(ReportBuilder::Build(fields, extend, request, FixedTime())));
}

ReportRequest Custom(std::u16string act, std::u16string custom) {
  ReportRequest request;
  request.kind = ReportKind::Custom;
  request.act = std::move(act);
  request.custom = std::move(custom);
  request.ati = 7;
  return request;
}

// The host version as it appears URL-encoded, with the brackets written as %28 and %29.
const char* const kVersion = "%281.2.3.4%29-1.2.3.4";
const char* const kMid = "0123456789abcdef0123456789abcdef";

}  // namespace

TEST(ReportBuilder, ActionQueryIsByteExact) {
  ReportRequest request;
  request.kind = ReportKind::Action;
  request.gam = u"chess";
  request.pid = u"p9";
  // Keys come out sorted and values URL-encoded ("/" becomes %2F). An action with no act gets
  // "/click", and gam comes from the request.
  EXPECT_EQ(Query(request),
            "act=%2Fclick&ati=20260102030405&bve=msie8.0&cha=Veyo&coo=1&fla=Y&gam=chess&gse=default"
            "&ive=%281.2.3.4%29-1.2.3.4&jav=1&lla=zh_cn&mid=0123456789abcdef0123456789abcdef&nve=1.0"
            "&os=WindowsGetFailed&pas=veyo&pid=p9&pro=100&ref=desk&rso=desk&sco=32&sre=1920.1080"
            "&uve=%281.2.3.4%29-1.2.3.4&veyouid=u42");
}

TEST(ReportBuilder, ErrorQueryIsByteExact) {
  ReportRequest request;
  request.kind = ReportKind::Error;
  request.errorCode = 12;
  request.subErrorCode = -3;
  request.content = u"disk full";
  request.ati = 20250101000000;
  request.pro = u"7";
  request.ref = u"tray";
  // An error report gets act "/error", its codes as decimal text, its given ati, and its own pro
  // and ref in place of the defaults.
  EXPECT_EQ(Query(request),
            "act=%2Ferror&ati=20250101000000&bve=msie8.0&cha=Veyo&content=disk%20full&coo=1&error_code=12&fla=Y"
            "&gam=default&gse=default&ive=%281.2.3.4%29-1.2.3.4&jav=1&lla=zh_cn"
            "&mid=0123456789abcdef0123456789abcdef&nve=1.0&os=WindowsGetFailed&pas=veyo&pro=7&ref=tray&rso=desk"
            "&sco=32&sre=1920.1080&sub_error_code=-3&uve=%281.2.3.4%29-1.2.3.4&veyouid=u42");
}

TEST(ReportBuilder, CustomQueryIsByteExact) {
  // A non-zero ati such as 7 is sent as given instead of the time, and an empty custom text adds
  // nothing.
  EXPECT_EQ(Query(Custom(u"/open", u"")),
            "act=%2Fopen&ati=7&bve=msie8.0&cha=Veyo&coo=1&fla=Y&gam=default&gse=default"
            "&ive=%281.2.3.4%29-1.2.3.4&jav=1&lla=zh_cn&mid=0123456789abcdef0123456789abcdef&nve=1.0"
            "&os=WindowsGetFailed&pas=veyo&pro=100&ref=desk&rso=desk&sco=32&sre=1920.1080"
            "&uve=%281.2.3.4%29-1.2.3.4&veyouid=u42");
}

// Reads one field back out of a plain query.
std::string Field(const std::string& query, const std::string& key) {
  const std::string padded = "&" + query;
  // The leading "&" lets the first key match like the others, and searching for "&key=" stops a
  // key such as "os" from matching inside a longer one.
  const std::size_t at = padded.find("&" + key + "=");
  if (at == std::string::npos) return "<absent>";
  // Skips the "&", the key and the "=", then reads up to the next "&"; when there is none, npos
  // minus start still reaches the end.
  const std::size_t start = at + key.size() + 2;
  return padded.substr(start, padded.find('&', start) - start);
}

TEST(ReportBuilder, CustomFieldsObjectAddsTranslatedKeysAndBeatsInfoFields) {
  ReportRequest request = Custom(u"/play", u"{\"duration\":\"15\",\"game\":\"go\"}");
  request.gam = u"chess";
  const std::string query = Query(request);
  // The object's "duration" is sent as "dur", and its "game" replaces the request's gam.
  EXPECT_EQ(Field(query, "dur"), "15");
  EXPECT_EQ(Field(query, "gam"), "go");
  EXPECT_EQ(Field(query, "duration"), "<absent>");
}

TEST(ReportBuilder, CommonFieldBeatsExtendParameterOfTheSameKey) {
  ReportRequest request = Custom(u"/x", u"");
  const std::string query = Query(request, u"mid=forged&os=Linux&extra=1");
  // Extend parameters may add keys but cannot replace a common field such as mid or os.
  EXPECT_EQ(Field(query, "mid"), kMid);
  EXPECT_EQ(Field(query, "os"), "WindowsGetFailed");
  EXPECT_EQ(Field(query, "extra"), "1");
}

TEST(ReportBuilder, EmptyCommonFieldIsLeftOutAndNotFilledFromExtend) {
  ReportFields fields = FixedMachine();
  fields.machineId.clear();  // not known yet
  const std::string query = Query(Custom(u"/x", u""), u"mid=forged", fields);
  EXPECT_EQ(Field(query, "mid"), "<absent>");
}

TEST(ReportBuilder, EmptyOwnOrCustomFieldReplacesNothing) {
  // Empty custom values and an empty act leave the extend value and the machine fields in place.
  const std::string query = Query(Custom(u"", u"sco=&rso="), u"act=kept");
  EXPECT_EQ(Field(query, "act"), "kept");
  EXPECT_EQ(Field(query, "sco"), "32");
  EXPECT_EQ(Field(query, "rso"), "desk");
  EXPECT_EQ(Field(Query(Custom(u"", u"")), "act"), "<absent>");  // a NULL or empty act leaves act out
}

TEST(ReportBuilder, ValuesWithSeparatorsStayWholeAndCannotAddKeys) {
  ReportRequest request;
  request.kind = ReportKind::Error;
  // %26 and %3D stand for "&" and "=", so the value cannot add or replace keys.
  request.gam = u"x&mid=forged&veyouid=evil";
  request.content = u"a=b";
  const std::string query = Query(request);
  EXPECT_EQ(Field(query, "mid"), kMid);
  EXPECT_EQ(Field(query, "veyouid"), "u42");
  EXPECT_EQ(Field(query, "gam"), "x%26mid%3Dforged%26veyouid%3Devil");
  EXPECT_EQ(Field(query, "content"), "a%3Db");
}

TEST(ReportBuilder, NonAsciiValuesAreSentAsUtf8UrlEncoding) {
  ReportRequest request;
  request.kind = ReportKind::Error;
  request.content = u"卸载失败";
  // Each of the four characters becomes three UTF-8 bytes, twelve %XX groups in all.
  EXPECT_EQ(Field(Query(request), "content"), "%E5%8D%B8%E8%BD%BD%E5%A4%B1%E8%B4%A5");
}

TEST(ReportBuilder, LongValuesAreNotCut) {
  ReportRequest request = Custom(std::u16string(400, u'a'), u"");
  request.gam = std::u16string(1000, u'g');
  ReportFields fields = FixedMachine();
  fields.userId = std::u16string(600, u'u');
  const std::string query = Query(request, u"", fields);
  EXPECT_EQ(Field(query, "act"), std::string(400, 'a'));
  EXPECT_EQ(Field(query, "gam"), std::string(1000, 'g'));
  EXPECT_EQ(Field(query, "veyouid"), std::string(600, 'u'));
}

TEST(ReportBuilder, CustomFieldsNeverChangeHowLaterReportsTranslateKeys) {
  ReportFields empty;  // before start-up
  // Built with empty fields and custom keys named after other fields, only to check that the next
  // report is unaffected; the result is dropped.
  Query(Custom(u"/a", u"duration=evil&game=mid"), u"", empty);
  const std::string query = Query(Custom(u"/b", u"duration=5"));
  EXPECT_EQ(Field(query, "dur"), "5");
  EXPECT_EQ(Field(query, "evil"), "<absent>");
}

TEST(ReportBuilder, ZeroTimeBecomesTheLocalTimeText) {
  // The digits run year, month, day, hour, minute and second, each padded to a fixed width.
  EXPECT_EQ(ReportBuilder::TimeText(LocalTime(1999, 12, 31, 23, 59, 58)), u"19991231235958");
  EXPECT_EQ(ReportBuilder::TimeText(LocalTime(2026, 1, 2, 3, 4, 5)), u"20260102030405");
}

// The server decrypts to the query as written out (UTF-8), with nothing URL-encoded inside it.
TEST(ReportBuilder, EncryptedQueryDecryptsToTheWrittenOutQuery) {
  const std::string key = "abcdefghijklmnopqrstuvwx";
  const KeyValueMap map =
      ReportBuilder::Build(FixedMachine(), u"", Custom(u"/pay", u"amount=5&city=\u4e0a\u6d77 (x)"), FixedTime());
  const std::optional<std::u16string> encrypted = ReportBuilder::EncryptedQuery(map, key);
  ASSERT_TRUE(encrypted.has_value());
  const std::string text = winport::Utf16ToUtf8(*encrypted);
  // From the seventh character on, no raw "+", "/", "=" or "&" may appear.
  EXPECT_EQ(text.find_first_of("+/=&", 6), std::string::npos);  // base64 is URL-encoded
  // Inside the encrypted text nothing is URL-encoded: "/pay", the brackets and the UTF-8 bytes of
  // the city appear as they are.
  EXPECT_EQ(statpost_test::DecryptParam(text, key),
            "act=/pay&amount=5&ati=7&bve=msie8.0&cha=Veyo&city=\xe4\xb8\x8a\xe6\xb5\xb7(x)&coo=1&fla=Y"
            "&gam=default&gse=default&ive=(1.2.3.4)-1.2.3.4&jav=1&lla=zh_cn&mid=" +
                std::string(kMid) +
                "&nve=1.0&os=WindowsGetFailed&pas=veyo&pro=100&ref=desk&rso=desk&sco=32&sre=1920.1080"
                "&uve=(1.2.3.4)-1.2.3.4&veyouid=u42");
  EXPECT_EQ(statpost_test::DecryptParam(text, key), winport::Utf16ToUtf8(vp::tally::KeyValueCodec::Write(map)));
  // A key that is too short, including an empty one, gives no encrypted query.
  EXPECT_FALSE(ReportBuilder::EncryptedQuery(map, "short").has_value());
  EXPECT_FALSE(ReportBuilder::EncryptedQuery(map, "").has_value());
}
