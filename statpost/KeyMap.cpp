/*
 * Turns the long report keys into the short ones by a linear scan of a constant table; a key not
 * in the table comes back as it was.
 */
#include "KeyMap.h"

#include <utility>

namespace vp::tally {

namespace {

// Matching is exact and case-sensitive: "game" gives "gam", but "Game" stays "Game".
constexpr std::pair<std::u16string_view, std::u16string_view> kLongToShort[] = {
    {u"action", u"act"},
    {u"duration", u"dur"},
    {u"atime", u"ati"},
    {u"flag", u"fla"},
    {u"product", u"pro"},
    {u"proxy_ip", u"pip"},
    {u"stime", u"sti"},
    {u"passport", u"pas"},
    {u"game", u"gam"},
    {u"game_server", u"gse"},
    {u"run_source", u"rso"},
    {u"iver", u"ive"},
    {u"uver", u"uve"},
    {u"channel", u"cha"},
    {u"referrer", u"ref"},
    {u"brower_version", u"bve"},
    {u"screen_resolution", u"sre"},
    {u"screen_color", u"sco"},
    {u"local_language", u"lla"},
    {u"java", u"jav"},
    {u"cookies", u"coo"},
    {u"net_version", u"nve"},
};

}  // namespace

std::u16string TranslateKey(std::u16string_view key) {
  // Returns at the first match; the long keys in the table are all different.
  for (const auto& [longKey, shortKey] : kLongToShort) {
    if (key == longKey) return std::u16string(shortKey);
  }
  return std::u16string(key);
}

}  // namespace vp::tally
