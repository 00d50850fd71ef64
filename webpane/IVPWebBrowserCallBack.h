#pragma once
// What the event sink tells the browser implementation: whether the history can go back or forward.

// The slot order is part of the interface.
class IVPWebBrowserCallBack {
 public:
  virtual void SetBackEnabled(bool enabled) = 0;
  virtual void SetForwardEnabled(bool enabled) = 0;

 protected:
  ~IVPWebBrowserCallBack() = default;
};
