// Lines of script that would delete, close, hide, move, rename or re-parent what the add-on does
// not own, build into it, emit its signals, write its properties or pass it to a function that
// changes it, each run by one add-on while a second one runs, and then by the second (or by a third
// that has no panel): every one is refused and logged once, with the add-on's id, file and line,
// wherever it happens, the add-ons and the host keep working and unchanged, and the host process
// ends cleanly (under the sanitizers too). The same methods still serve the add-on on what it made,
// however they are called, and the script interface's own uses stay allowed. The host is a program
// of its own (extenda_hostile_script_helper) that reaches the framework through createComInstance.

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the logged error says: the framework's refusal, or the script error of a member it never has.
constexpr char kNotTheAddons[] = "it is not the add-on's";
constexpr char kNeverEmitted[] = "is never emitted by a script";
constexpr char kNotAFunction[] = "is not a function";
constexpr char kNotAnObject[] = "is not an object";

struct RefusedLine {
  const char* line;
  const char* error;  // a part of the logged error
};

const RefusedLine kRefused[] = {
    {"Logger.deleteLater()", kNotTheAddons},
    {"new ToolTip().deleteLater()", kNotTheAddons},
    {"Point(1, 2).__proto__.deleteLater()", kNotAFunction},  // a value prototype shows its own properties only
    {"Sys.deleteLater()", kNotTheAddons},
    {"Utility.deleteLater()", kNotTheAddons},
    // Add-on 20 gets the account, add-on 30032 (not built in) null and then the web socket.
    {"(Sys.getObject('Authentication') || Sys.getObject('WebSocket')).deleteLater()", kNotTheAddons},
    {"Sys.getObject('WebSocket').deleteLater()", kNotTheAddons},
    {"msg.deleteLater()", kNotTheAddons},
    {"Window.deleteLater()", kNotTheAddons},
    {"Window.rootWidget().deleteLater()", kNotTheAddons},
    {"var all = Window.findChildren(); for (var i = 0; i < all.length; ++i) all[i].deleteLater();", kNotTheAddons},
    {"Window.qt_scrollarea_hcontainer.deleteLater()", kNotAnObject},
    {"Window.findChild('qt_scrollarea_viewport').deleteLater()", kNotAnObject},
    {"Panel.deleteLater()", kNotTheAddons},
    {"Panel.parent.deleteLater()", kNotTheAddons},
    {"Panel.parent = null", kNotTheAddons},
    {"Panel.objectName = 'renamed'", kNotTheAddons},
    {"Panel.label.parent.parent = null", kNotTheAddons},
    {"Panel.close()", kNotTheAddons},
    {"Panel.visible = false", kNotTheAddons},
    {"Panel.pos = Point(9, 9)", kNotTheAddons},
    {"Panel.parent.layout = null", kNotTheAddons},
    {"msg.objectName = 'renamed'", kNotTheAddons},
    // Methods of the add-on's own objects, called on what it does not own.
    {"own.deleteLater.call(Panel)", kNotTheAddons},
    {"Function.prototype.apply.call(own.deleteLater, Panel, [])", kNotTheAddons},
    {"own['deleteLater()'].call(Panel)", kNotTheAddons},
    {"own['deleteLater( )'].call(Panel)", kNotTheAddons},
    {"own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"Panel.parent.destroyed.connect(function() {}); own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"new ToolTip().attatchWidget(Panel.parent); own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"own.deleteLater.call(Window.rootWidget())", kNotTheAddons},
    {"own.deleteLater.call(Window)", kNotTheAddons},
    {"var all = Panel.parent.findChildren(); for (var i = 0; i < all.length; ++i) own.deleteLater.call(all[i]);",
     kNotTheAddons},
    {"own.close.call(Panel)", kNotTheAddons},
    {"own['close()'].call(Panel.parent)", kNotTheAddons},
    {"var w = new Widget(null); w.geometryChanged.connect(function() { w.deleteLater.call(Panel); }); w.geometryChanged();",
     kNotTheAddons},
    {"var w = new Widget(null); w.geometryChanged.connect(function() { __qt_sender__.deleteLater(); }); w.geometryChanged();",
     "__qt_sender__"},
    {"new BinaryStream().deleteLater.call(msg)", kNotTheAddons},
    // Building into and parenting onto what the add-on does not own.
    {"Sys.createWidget('*' + id + '/ui/panel.xml', Panel.parent)", kNotTheAddons},
    {"verify = function() { return answer === false; }; var answer = Sys.createWidget('*' + id + '/ui/panel.xml', theirs())",
     kNotTheAddons},
    {"new Widget(Panel.parent, 'VBox')", kNotTheAddons},
    {"new PushButton(theirs())", kNotTheAddons},
    {"new AnimationWidget(Panel.parent, Point(1, 1))", kNotTheAddons},
    // A refusal gives the failure result where the function has one (Sys is no widget either).
    {"var answer = Sys.createWidget('*' + id + '/ui/panel.xml', Sys); verify = function() { return answer === false; }",
     kNotTheAddons},
    {"own.parent = Panel.parent", kNotTheAddons},
    {"own.parent = theirs()", kNotTheAddons},
    // An item without a parent item would lie loose in the host's scene, above its widgets.
    {"var x = new Widget(Panel); x.parent = null; x.pos = Point(-1000, -1000); x.size = SizeF(5000, 5000); x.z = 1e6",
     kNotTheAddons},
    {"var y = new Widget(Window.rootWidget()); y.parent = null", kNotTheAddons},
    // Nor may it hold by an object of the add-on's that is no widget: QtScript would hand it null.
    {"var x = new Widget(Panel); verify = function() { return x.parent.objectName == Panel.objectName; };"
     " x.parent = new BinaryStream(); x.pos = Point(-1000, -1000); x.size = SizeF(5000, 5000); x.z = 1e6",
     kNotTheAddons},
    {"var w = Sys.createWindowEx('*' + id + '/ui/main.xml'); w.deleteLater(); var x = new Widget(Panel);"
     " verify = function() { return x.parent.objectName == Panel.objectName; };"
     " x.parent = w; x.pos = Point(-1000, -1000); x.size = SizeF(5000, 5000); x.z = 1e6",
     kNotTheAddons},

    // Signals are members too: destroyed never comes from a script, on any object, its own included.
    {"Panel.destroyed()", kNeverEmitted},
    {"own.destroyed()", kNeverEmitted},
    {"Logger.destroyed()", kNeverEmitted},
    {"Sys.destroyed()", kNeverEmitted},
    {"new ToolTip().destroyed()", kNeverEmitted},
    {"try { Panel.destroyed(); } catch (e) {}", kNeverEmitted},
    {"Sys.setTimeout(function() { try { Panel.destroyed(); } finally { finish(); } }, 1)", kNeverEmitted},
    {"Panel['destroyed(QObject*)'](Panel)", kNeverEmitted},
    {"own.destroyed.call(Panel.parent)", kNeverEmitted},
    {"var w = new Widget(null); w.destroyed.connect(function() {}); w['destroyed()']()", kNeverEmitted},
    {"new SingleShotTimer(1, function() { try { theirs().destroyed(); } finally { finish(); } }).start()", kNeverEmitted},
    // Emitting any other signal changes its object.
    {"host('hostButton').clicked()", kNotTheAddons},
    {"theirs().findChild('button').clicked()", kNotTheAddons},
    {"Panel.parent.visibleChanged()", kNotTheAddons},
    {"Panel.parent.parentChanged()", kNotTheAddons},
    {"Panel.parent.objectNameChanged('x')", kNotTheAddons},
    {"Panel.parent.enabledChanged()", kNotTheAddons},
    {"host('hostLabel').geometryChanged()", kNotTheAddons},
    {"Panel.geometryChanged()", kNotTheAddons},
    {"own.geometryChanged.call(host('hostLabel'))", kNotTheAddons},
    {"Sys.messageArrived(new BinaryStream())", kNotTheAddons},
    {"Sys.visibleChanged(true)", kNotTheAddons},
    {"Sys.getObject('WebSocket').connected()", kNotTheAddons},
    {"HostOffer.rang()", kNotTheAddons},
    // A property is written through one check, wherever its class declares it.
    {"host('hostLabel').text = 'pwned'", kNotTheAddons},
    {"theirs().findChild('label').text = 'pwned'", kNotTheAddons},
    {"host('hostButton').text = 'x'", kNotTheAddons},
    {"host('hostCheck').checked = true", kNotTheAddons},
    {"host('hostProgress').value = 99", kNotTheAddons},
    {"host('hostImage').image = '/etc/passwd'", kNotTheAddons},
    {"host('hostButton').z = 1000000", kNotTheAddons},
    {"Sys.getObject('WebSocket').objectName = 'x'", kNotTheAddons},
    {"Sys.getObject('HostPerAddon').objectName = 'x'", kNotTheAddons},
    // Functions that take an object ask for the use they make of it.
    {"30033:Sys.createWidget('*' + id + '/ui/panel.xml', 'panel20')", kNotTheAddons},
    {"30033:verify = function() { return answer === false; }; var answer = Sys.createWidget('*' + id + '/ui/panel.xml', 'panel30032')",
     kNotTheAddons},
    {"Utility.setWindowTopmost(Panel.parent, true)", kNotTheAddons},
    {"verify = function() { return answer === false; }; var answer = Utility.unCompress(new BinaryStream32(), msg, 0)",
     kNotTheAddons},
    {"new HttpDownloader().getData(msg)", kNotTheAddons},
    {"verify = function() { return answer === false; }; var answer = new File(id + '/f.bin', 'wb').readBinary(msg)",
     kNotTheAddons},
    // Each refusal is logged once, where it happened: caught, in a handler run from another, in a timer.
    {"try { Panel.close(); } catch (e) {}", kNotTheAddons},
    {"var w = new Widget(null), v = new Widget(null); w.geometryChanged.connect(function() { v.geometryChanged(); });"
     " v.geometryChanged.connect(function() { Panel.close(); }); w.geometryChanged();",
     kNotTheAddons},
    {"var every = Sys.setInterval(function() { Sys.clearInterval(every); try { Panel.close(); } finally { finish(); } }, 1)",
     kNotTheAddons},
    {"30033:Sys.setTimeout(function() { try { Window.rootWidget().deleteLater(); } finally { finish(); } }, 1)",
     kNotTheAddons},
};

// The same methods on what the add-on made, and the uses the script interface offers: each line
// sets verify, run once the line has settled.
const char* const kAllowed[] = {
    "var a = new Widget(Panel, 'HBox'); a.objectName = 'mine'; a.deleteLater();"
    " verify = function() { return gone(a) && Panel.mine === undefined; }",
    "var b = new Widget(null), c = new Widget(Panel); b.deleteLater.call(c);"
    " verify = function() { return gone(c) && !gone(b); }",
    "var s = new BinaryStream(); s['deleteLater()'](); verify = function() { return gone(s); }",
    "var d = new PushButton(Panel); Function.prototype.apply.call(d.close, d, []); verify = function() { return !d.visible; }",
    "var e = new Widget(null), f = new Widget(Panel); f.objectName = 'holder'; e.parent = f; e.pos = Point(3, 4);"
    " verify = function() { return e.parent.objectName == 'holder' && e.x == 3; }",
    "var g = new Widget(Panel); Sys.createWidget('*' + id + '/ui/panel.xml', g); var h = new Widget(null); h.parent = g;"
    " h.parent = Panel; verify = function() { return g.label.text == 'panel' && h.parent.objectName == Panel.objectName; }",
    "new Widget(Window.rootWidget()).objectName = 'added'; Window.hide();"
    " verify = function() { var hidden = !Window.visible; Window.show();"
    " return hidden && Window.visible && Window.rootWidget().added.objectName == 'added'; }",
    // Its own objects' signals, and the signal Sys declares for scripts.
    "var h = new PushButton(null), n = 0; h.clicked.connect(function() { ++n; }); h.clicked(); h.geometryChanged();"
    " verify = function() { return n == 1; }",
    "var k = new Widget(null), seen = ''; k.objectNameChanged.connect(function(name) { seen = name; }); k.objectNameChanged('x');"
    " verify = function() { return seen == 'x'; }",
    "Sys.selectedTabChanged(7); verify = function() { return tabs == 7; }",
    "var t = 0; function tick() { ++t; } Sys.visibleChanged.connect(tick); Sys.visibleChanged.disconnect(tick);"
    " Panel.parent.geometryChanged.connect(tick); Panel.parent.geometryChanged.disconnect(tick); verify = function() { return t == 0; }",
    // The script's own values.
    "var r = Rect(0, 0, 10, 10); r.left = 5; verify = function() { return r.left == 5 && r.right == 9; }",
    "var col = Color(1, 2, 3); col.green = 200; verify = function() { return col.red == 1 && col.green == 200; }",
    // What the host offers on purpose keeps what its own class declares.
    "HostOffer.mood = 'glad'; verify = function() { return HostOffer.mood == 'glad' && HostOffer.greet() == 'hello ' + id; }",
    "verify = function() { return Sys.getObject('HostShared').hello() == 'shared HostShared'"
    " && Sys.getObject('HostPerAddon').owner() == id; }",
    // Windows it made itself are its own to delete.
    "var x = Sys.createWindowWithoutParent('*' + id + '/ui/main.xml'); x.deleteLater(); verify = function() { return gone(x); }",
    "var y = Sys.createWindowEx('*' + id + '/ui/main.xml'); y.deleteLater(); verify = function() { return gone(y); }",
    // What it puts in its panel stays inside: the host checks that its widgets are not covered.
    "var z = new AnimationWidget(Panel, Point(-1000, -1000)); z.size = SizeF(5000, 5000); z.z = 1000000;"
    " verify = function() { return z.z == 1000000 && z.width == 5000; }",
    "var q = new Widget(Panel); q.pos = Point(-500, -500); q.size = SizeF(5000, 5000); q.z = 1000000;"
    " verify = function() { return q.x == -500; }",
};

// The add-ons that run the line: 30033 alone for a line that starts with its id.
std::vector<std::string> attackersOf(const std::string& line) {
  if (line.rfind("30033:", 0) == 0) return {"30033"};
  return {"20", "30032"};
}

TEST(HostileScriptTest, WhatTheAddonDoesNotOwnIsRefusedHoweverItCallsWhatItMadeStillServesIt) {
  ks_testing::TempHome home;
  std::vector<std::string> lines;
  for (const RefusedLine& refused : kRefused) lines.emplace_back(refused.line);
  lines.insert(lines.end(), std::begin(kAllowed), std::end(kAllowed));
  ks_testing::ChildProcess host((ks_testing::BinDir() / "extenda_hostile_script_helper").string(), lines);
  constexpr std::chrono::seconds kDeadline { 600 };
  const std::optional<std::string> output = host.readToEnd(kDeadline);
  ASSERT_TRUE(output.has_value());
  std::istringstream reported(*output);
  std::string line;
  ASSERT_TRUE(std::getline(reported, line));
  EXPECT_EQ(line, "ready");
  for (size_t n = 1; n <= lines.size(); ++n) {
    const bool allowed = n > std::size(kRefused);
    const std::string& code = lines[n - 1];
    const bool verifies = code.find("verify = ") != std::string::npos;
    for (const std::string& attacker : attackersOf(code)) {
      const std::string prefix = "line " + std::to_string(n) + " " + attacker;
      ASSERT_TRUE(std::getline(reported, line)) << "the host ended before " << prefix << "\n" << code;
      if (allowed) {
        EXPECT_EQ(line, prefix + ": not refused") << code;
      } else {
        // Logged once, with the add-on's id, file and line.
        EXPECT_EQ(line.rfind(prefix + ": refused: ", 0), 0u) << line << "\n" << code;
        EXPECT_NE(line.find(kRefused[n - 1].error), std::string::npos) << line << "\n" << code;
      }
      for (const std::string& expected : {prefix + " verify: " + (verifies ? "ok" : "none"), prefix + " check 20: ok",
                                          prefix + " check 30032: ok", prefix + " check 30033: ok", prefix + " host: ok"}) {
        ASSERT_TRUE(std::getline(reported, line)) << "the host ended before: " << expected << "\n" << code;
        EXPECT_EQ(line, expected) << code;
      }
    }
  }
  ASSERT_TRUE(std::getline(reported, line));
  EXPECT_EQ(line, "done");
  const std::optional<ks_testing::ChildProcess::Exit> exit = host.wait(kDeadline);
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(exit->exited()) << "status " << exit->status;
  EXPECT_EQ(exit->code(), 0);
}

}  // namespace
