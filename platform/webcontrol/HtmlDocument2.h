#pragma once
// The page's document interfaces as the control hands them out: the document, its window, an
// element and the navigator. Each declares the members its users call, in Windows' relative order.

#include "com/Dispatch.h"

inline constexpr IID IID_IHTMLDocument2 {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLWindow2 {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLElement {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IOmNavigator {0xFECEAAA5, 0x8405, 0x11CF, {0x8B, 0xA1, 0x00, 0xAA, 0x00, 0x47, 0x6D, 0xA6}};

// The slot order of each interface is part of it.
struct IHTMLElement : IDispatch {
  virtual HRESULT put_innerHTML(BSTR html) = 0;
  virtual HRESULT get_innerText(BSTR* text) = 0;

 protected:
  ~IHTMLElement() = default;
};

struct IOmNavigator : IDispatch {
  virtual HRESULT get_userAgent(BSTR* agent) = 0;

 protected:
  ~IOmNavigator() = default;
};

struct IHTMLWindow2 : IDispatch {
  virtual HRESULT get_clientInformation(IOmNavigator** navigator) = 0;
  // Runs `code` in the window; the language must be JavaScript (or JScript).
  virtual HRESULT execScript(BSTR code, BSTR language, VARIANT* result) = 0;

 protected:
  ~IHTMLWindow2() = default;
};

struct IHTMLDocument2 : IDispatch {
  // The script object: its names are the page's global functions, called with string arguments.
  virtual HRESULT get_Script(IDispatch** script) = 0;
  virtual HRESULT get_body(IHTMLElement** body) = 0;
  virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;

 protected:
  ~IHTMLDocument2() = default;
};
