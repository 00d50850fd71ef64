/*
 * Checks webpane's table of external function names against two fixed lists. Each of the 51 main
 * names gets an id from 769 upward in list order, and each of the 19 guild names gets one from 305
 * upward. The table lists the main names first and then the guild names. Lookups match exactly,
 * and a wrong name is logged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebExternalNames.h"
#include "kernel/TextConversion.h"
#include "vpbase/LogCapture.h"

namespace {

TEST(WebExternalNames, MapsAllSeventyNamesToTheirIds) {
  const std::vector<std::string> main = {
    "saveCookie", "getCookie", "openGameServerList", "getPlayerLoginInfo", "openWindow", "getPlayGames",
    "closeWindow", "getCurrentWindow", "getLiveSeconds", "notifyExitGame", "loadSuccessNotify",
    "getNeedOpenGameCode", "getStartPosition", "webLog", "openChannel", "viewUser", "openChat", "reportEvent",
    "openGame", "openTabUrl", "documentComplete", "getRecommendGames", "saveRecommendGames", "closeWnd", "openUrl",
    "askAddContact", "reportAction", "doModal", "openSubWnd", "msgBox", "setPrompt", "flashWnd", "captureScreen",
    "getGameScene2", "viewImageFile", "notifyPageDuration", "setPageBreathExt", "setGlobalExtendParam",
    "getRecentGames", "setRecentGames", "getOtherGames", "openVeyoUrl", "setcookie", "getOrloTicket",
    "getActiveGameInfo", "proxyJsFunction", "openWebWindow", "setTabDisplayName", "openMicroClient",
    "setOwnerWindowStata", "downloadMicroClient"};
  const std::vector<std::string> guild = {
    "postActivity", "postCall", "showGuildSetting", "showUserinfo", "returnGuildGroup", "editAnnounce", "alert",
    "confirm", "showRecruitAuthModeInfo", "editBookmark", "publishBookmark", "navigateUrl", "inviteFriend",
    "popMessageBox", "gameNickNameClick", "openGuildFrame", "openGuildRatingFrame", "joinGuild", "showGuildRanking"};
  // Guards the lists themselves: 51 main names plus 19 guild names make 70, so a dropped or added
  // name fails here before any id is checked.
  ASSERT_EQ(main.size() + guild.size(), 70u);
  for (std::size_t i = 0; i < main.size(); ++i) {
    // An id is 769 plus the position in the main list, so "saveCookie" at position 0 must give
    // 769.
    EXPECT_EQ(webpane::WebExternalId(winport::Utf8ToUtf16(main[i]).c_str()), 769 + static_cast<int>(i)) << main[i];
  }
  for (std::size_t i = 0; i < guild.size(); ++i) {
    // Guild ids start at 305, so "postActivity" at position 0 gives 305 and "showGuildRanking" at
    // position 18 gives 323.
    EXPECT_EQ(webpane::WebExternalId(winport::Utf8ToUtf16(guild[i]).c_str()), 305 + static_cast<int>(i)) << guild[i];
  }

  const std::vector<const char16_t*>& listed = webpane::WebExternalNames();
  ASSERT_EQ(listed.size(), 70u);
  EXPECT_EQ(std::u16string(listed.front()), u"saveCookie");
  // Position 51 is the first guild name because the main names fill positions 0 to 50.
  EXPECT_EQ(std::u16string(listed[51]), u"postActivity");
  EXPECT_EQ(std::u16string(listed.back()), u"showGuildRanking");
}

TEST(WebExternalNames, ComparesExactlyAndLogsUnknownNames) {
  logging::LogCapture log;
  // "openUrl" is at position 24 of the main list, so 769 + 24 = 793; "alert" is at position 6 of
  // the guild list, so 305 + 6 = 311.
  EXPECT_EQ(webpane::WebExternalId(u"openUrl"), 793);
  EXPECT_EQ(webpane::WebExternalId(u"alert"), 311);
  EXPECT_EQ(webpane::WebExternalId(u"OpenUrl"), -1);
  EXPECT_EQ(webpane::WebExternalId(u"openUrl "), -1);
  EXPECT_EQ(webpane::WebExternalId(u""), -1);
  // Only the wrong-case name's log line is counted, once. The lines for the trailing space and the
  // empty name are not checked here.
  EXPECT_EQ(log.Count("Web external function name wrong : OpenUrl"), 1);
  // The null name is asked after the count, so whether it logs anything is not checked.
  EXPECT_EQ(webpane::WebExternalId(nullptr), -1);
}

}  // namespace
