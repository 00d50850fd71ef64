#pragma once
// Registers the WebBrowser control with the process's COM classes as "Shell.Explorer"
// (CLSID_WebBrowser). Safe to call more than once.

namespace webcontrol {

void RegisterWebBrowserClass();

}  // namespace webcontrol
