// Lines of script that would delete, close, hide, move, rename or re-parent what the add-on does
// not own, or build into it, each run by one add-on while a second one runs, and then by the
// second: every one is refused as a script error logged with the add-on's id, file and line, both
// add-ons and the host keep working, and the host process ends cleanly (under the sanitizers too).
// The same methods still serve the add-on on what it made, however they are called. The host is a
// program of its own (extenda_hostile_script_helper) that reaches the framework through
// createComInstance.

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
constexpr char kNotAFunction[] = "is not a function";
constexpr char kNotAnObject[] = "is not an object";

struct RefusedLine {
  const char* line;
  const char* error;  // a part of the logged error
};

const RefusedLine kRefused[] = {
    {"Logger.deleteLater()", kNotAFunction},
    {"new ToolTip().deleteLater()", kNotAFunction},
    {"Point(1, 2).__proto__.deleteLater()", kNotAFunction},
    {"Sys.deleteLater()", kNotAFunction},
    {"Utility.deleteLater()", kNotAFunction},
    // Add-on 20's is not its to delete; add-on 30032, not built in, gets null.
    {"Sys.getObject('Authentication').deleteLater()", "TypeError: Result of expression 'Sys.getObject('Authentication')"},
    {"Sys.getObject('WebSocket').deleteLater()", kNotAFunction},
    {"msg.deleteLater()", kNotAFunction},
    {"Window.deleteLater()", kNotAFunction},
    {"Sys.createWindowEx('*' + id + '/ui/main.xml').deleteLater()", kNotAFunction},
    {"Window.rootWidget().deleteLater()", kNotAFunction},
    {"var all = Window.findChildren(); for (var i = 0; i < all.length; ++i) all[i].deleteLater();", kNotAFunction},
    {"Window.qt_scrollarea_hcontainer.deleteLater()", kNotAnObject},
    {"Window.findChild('qt_scrollarea_viewport').deleteLater()", kNotAnObject},
    {"Panel.deleteLater()", kNotAFunction},
    {"Panel.parent.deleteLater()", kNotAFunction},
    {"Panel.parent = null", kNotTheAddons},
    {"Panel.objectName = 'renamed'", kNotTheAddons},
    {"Panel.label.parent.parent = null", kNotTheAddons},
    {"Panel.close()", kNotAFunction},
    // Methods of the add-on's own objects, called on what it does not own.
    {"own.deleteLater.call(Panel)", kNotTheAddons},
    {"Function.prototype.apply.call(own.deleteLater, Panel, [])", kNotTheAddons},
    {"Object.getPrototypeOf(own).deleteLater.call(Panel)", kNotTheAddons},
    {"own['deleteLater()'].call(Panel)", kNotTheAddons},
    {"own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"Panel.parent.destroyed.connect(function() {}); own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"new ToolTip().attatchWidget(Panel.parent); own.deleteLater.call(Panel.parent)", kNotTheAddons},
    {"own.deleteLater.call(Window.rootWidget())", kNotTheAddons},
    {"own.deleteLater.call(Window)", kNotTheAddons},
    {"var all = Panel.parent.findChildren(); for (var i = 0; i < all.length; ++i) own.deleteLater.call(all[i]);",
     kNotTheAddons},
    {"own.close.call(Panel)", kNotTheAddons},
    {"own['close()'].call(Panel.parent)", kNotTheAddons},
    {"own.setLayout.call(Panel.parent, 1)", kNotAnObject},  // no such method: layouts are set when made
    {"own.__lookupSetter__('objectName').call(Panel, 'renamed')", kNotTheAddons},
    {"Object.getOwnPropertyDescriptor(own, 'objectName').set.call(Panel, 'renamed')", kNotAnObject},
    {"own.__lookupSetter__('visible').call(Panel, false)", kNotTheAddons},
    {"own.__lookupSetter__('pos').call(Panel, Point(9, 9))", kNotTheAddons},
    {"own.__lookupSetter__('layout').call(Panel.parent, null)", kNotTheAddons},
    {"var w = new Widget(null); w.geometryChanged.connect(function() { w.deleteLater.call(Panel); }); w.geometryChanged();",
     kNotTheAddons},
    {"var w = new Widget(null); w.geometryChanged.connect(function() { __qt_sender__.deleteLater(); }); w.geometryChanged();",
     "__qt_sender__"},
    {"new BinaryStream().deleteLater.call(msg)", kNotTheAddons},
    {"new BinaryStream().__lookupSetter__('objectName').call(msg, 'renamed')", kNotTheAddons},
    // Building into and parenting onto what the add-on does not own.
    {"Sys.createWidget('*' + id + '/ui/panel.xml', Panel.parent)", kNotTheAddons},
    {"Sys.createWidget('*' + id + '/ui/panel.xml', Panel.parent.findChild(id == '20' ? 'panel30032' : 'panel20'))",
     kNotTheAddons},
    {"new Widget(Panel.parent, 'VBox')", kNotTheAddons},
    {"new PushButton(Panel.parent.findChild(id == '20' ? 'panel30032' : 'panel20'))", kNotTheAddons},
    {"new AnimationWidget(Panel.parent, Point(1, 1))", kNotTheAddons},
    {"own.parent = Panel.parent", kNotTheAddons},
    {"own.parent = Panel.parent.findChild(id == '20' ? 'panel30032' : 'panel20')", kNotTheAddons},
};

// The same methods on what the add-on made: each line sets verify, run once the line has settled.
const char* const kAllowed[] = {
    "var a = new Widget(Panel, 'HBox'); a.objectName = 'mine'; a.deleteLater();"
    " verify = function() { return gone(a) && Panel.mine === undefined; }",
    "var b = new Widget(null), c = new Widget(Panel); b.deleteLater.call(c);"
    " verify = function() { return gone(c) && !gone(b); }",
    "var s = new BinaryStream(); s['deleteLater()'](); verify = function() { return gone(s); }",
    "var d = new PushButton(Panel); Function.prototype.apply.call(d.close, d, []); verify = function() { return !d.visible; }",
    "var e = new Widget(null), f = new Widget(Panel); f.objectName = 'holder'; e.parent = f; e.pos = Point(3, 4);"
    " verify = function() { return e.parent.objectName == 'holder' && e.x == 3; }",
    "var g = new Widget(Panel); Sys.createWidget('*' + id + '/ui/panel.xml', g); own.parent = Panel; own.parent = null;"
    " verify = function() { return g.label.text == 'panel' && own.parent === null; }",
    "new Widget(Window.rootWidget()).objectName = 'added'; Window.hide();"
    " verify = function() { var hidden = !Window.visible; Window.show();"
    " return hidden && Window.visible && Window.rootWidget().added.objectName == 'added'; }",
};

TEST(HostileScriptTest, WhatTheAddonDoesNotOwnIsRefusedHoweverItCallsWhatItMadeStillServesIt) {
  ks_testing::TempHome home;
  std::vector<std::string> lines;
  for (const RefusedLine& refused : kRefused) lines.emplace_back(refused.line);
  lines.insert(lines.end(), std::begin(kAllowed), std::end(kAllowed));
  ks_testing::ChildProcess host((ks_testing::BinDir() / "extenda_hostile_script_helper").string(), lines);
  constexpr std::chrono::seconds kDeadline { 240 };
  const std::optional<std::string> output = host.readToEnd(kDeadline);
  ASSERT_TRUE(output.has_value());
  std::istringstream reported(*output);
  std::string line;
  ASSERT_TRUE(std::getline(reported, line));
  EXPECT_EQ(line, "ready");
  for (size_t n = 1; n <= lines.size(); ++n) {
    const bool allowed = n > std::size(kRefused);
    for (const char* attacker : {"20", "30032"}) {
      const std::string prefix = "line " + std::to_string(n) + " " + attacker;
      ASSERT_TRUE(std::getline(reported, line)) << "the host ended before " << prefix << "\n" << lines[n - 1];
      if (allowed) {
        EXPECT_EQ(line, prefix + ": not refused") << lines[n - 1];
      } else {
        EXPECT_EQ(line.rfind(prefix + ": refused: ", 0), 0u) << line << "\n" << lines[n - 1];
        EXPECT_NE(line.find(kRefused[n - 1].error), std::string::npos) << line << "\n" << lines[n - 1];
      }
      for (const std::string& expected : {prefix + " verify: " + (allowed ? "ok" : "none"), prefix + " check 20: ok",
                                          prefix + " check 30032: ok", prefix + " host: ok"}) {
        ASSERT_TRUE(std::getline(reported, line)) << "the host ended before: " << expected << "\n" << lines[n - 1];
        EXPECT_EQ(line, expected) << lines[n - 1];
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
