/*
 * Maps the member names page script calls on window.external to dispatch ids by a linear search of
 * two fixed tables. The main table is numbered from 769 and the guild table from 305. The main
 * table is searched first, so a name in both would take its main id. A name in neither is logged
 * as a warning and answers -1. The combined name list is built once, on first use, and kept from
 * then on.
 */
#include "WebExternalNames.h"

#include <iterator>
#include <string>

#include "kernel/TextConversion.h"
#include "vpbase/Logging.h"

namespace webpane {

namespace {

// The id of kMainNames[i] is kMainFirstId + i: "openUrl" sits at index 24, so its id is 793.
constexpr int kMainFirstId = 769;
// The id of kGuildNames[i] is kGuildFirstId + i: "alert" sits at index 6, so its id is 311.
constexpr int kGuildFirstId = 305;

constexpr const char16_t* kMainNames[] = {
  u"saveCookie", u"getCookie", u"openGameServerList", u"getPlayerLoginInfo", u"openWindow", u"getPlayGames",
  u"closeWindow", u"getCurrentWindow", u"getLiveSeconds", u"notifyExitGame", u"loadSuccessNotify",
  u"getNeedOpenGameCode", u"getStartPosition", u"webLog", u"openChannel", u"viewUser", u"openChat", u"reportEvent",
  u"openGame", u"openTabUrl", u"documentComplete", u"getRecommendGames", u"saveRecommendGames", u"closeWnd",
  u"openUrl", u"askAddContact", u"reportAction", u"doModal", u"openSubWnd", u"msgBox", u"setPrompt", u"flashWnd",
  u"captureScreen", u"getGameScene2", u"viewImageFile", u"notifyPageDuration", u"setPageBreathExt",
  u"setGlobalExtendParam", u"getRecentGames", u"setRecentGames", u"getOtherGames", u"openVeyoUrl", u"setcookie",
  u"getOrloTicket", u"getActiveGameInfo", u"proxyJsFunction", u"openWebWindow", u"setTabDisplayName",
  u"openMicroClient", u"setOwnerWindowStata", u"downloadMicroClient",
};

constexpr const char16_t* kGuildNames[] = {
  u"postActivity", u"postCall", u"showGuildSetting", u"showUserinfo", u"returnGuildGroup", u"editAnnounce",
  u"alert", u"confirm", u"showRecruitAuthModeInfo", u"editBookmark", u"publishBookmark", u"navigateUrl",
  u"inviteFriend", u"popMessageBox", u"gameNickNameClick", u"openGuildFrame", u"openGuildRatingFrame",
  u"joinGuild", u"showGuildRanking",
};

// These counts fix the id ranges at 769 to 819 and 305 to 323, so the two never overlap; inserting
// or moving a name shifts the id of every name after it.
static_assert(std::size(kMainNames) == 51, "the main table has 51 names");
static_assert(std::size(kGuildNames) == 19, "the guild table has 19 names");

// The comparison is exact and case-sensitive; the first matching index wins, and -1 means no
// match.
int IndexIn(const char16_t* const* names, std::size_t count, const std::u16string& name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int WebExternalId(const char16_t* name) {
  if (name == nullptr) return -1;
  // Copying into a u16string makes the comparison by content against each literal rather than by
  // pointer.
  const std::u16string wanted(name);
  const int main = IndexIn(kMainNames, std::size(kMainNames), wanted);
  if (main >= 0) return kMainFirstId + main;
  const int guild = IndexIn(kGuildNames, std::size(kGuildNames), wanted);
  if (guild >= 0) return kGuildFirstId + guild;
  // The name is converted to UTF-8 only for the log line.
  LOG(WARNING) << "Web external function name wrong : " << winport::Utf16ToUtf8(wanted);
  return -1;
}

const std::vector<const char16_t*>& WebExternalNames() {
  // Built on the first call only; initialization of a function-local static is thread-safe in
  // C++11.
  static const std::vector<const char16_t*> names = [] {
    std::vector<const char16_t*> all(std::begin(kMainNames), std::end(kMainNames));
    all.insert(all.end(), std::begin(kGuildNames), std::end(kGuildNames));
    return all;
  }();
  return names;
}

}  // namespace webpane
