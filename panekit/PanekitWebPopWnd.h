#pragma once
// One pop-up notification: a web window ("wtl_webwnd_pop") that also hears its browser's events as
// a dispatch sink, so that it fills and shows itself when its page has loaded (document complete):
// type 2 data becomes the body's HTML, type 3 data goes to the page function addJsonMsg, and a page
// whose body then has text is placed at its corner of the work area, topmost, without activation.
// Reference counted: the manager holds one reference, the browser another while the pop is
// advised, and the pop holds itself while it handles a message, an event or a browser call, so that
// a host that lets it go from inside one of those frees it only once the call has returned. GUI
// thread only.

#include <string>

#include "PanekitWebWnd.h"
#include "PanekitWindowExT.h"
#include "com/ComRefCount.h"
#include "com/Dispatch.h"

class PanekitWebPopWnd : public IDispatch, public PanekitWindowExT<PanekitWebPopWnd, PanekitWebWnd> {
 public:
  static constexpr DISPID kDocumentComplete = 259;
  static constexpr UINT_PTR kShowTimer = 1767;
  static constexpr unsigned kCloseButtonId = 20120002;

  PanekitWebPopWnd();

  // Reads the settings; false when the text is not a JSON object.
  bool parse(const std::u16string& json);
  // Creates the window (hidden) owned by `parent` with its browser, hears its events and loads the
  // page; true when the navigation started.
  bool show(HWND parent);
  // Tells the page, lets go of the browser and destroys the window.
  void close();
  bool windowExists() const { return ::IsWindow(m_hWnd) != FALSE; }
  // The screen rectangle of a pop of this size at `position` of the work area.
  static RECT PlaceOnWorkArea(const RECT& workArea, int width, int height, int position);

  // IDispatch: the browser's events; only document complete matters.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;

 private:
  // Holds the pop for the length of one call into it.
  class Hold {
   public:
    explicit Hold(PanekitWebPopWnd* pop) : m_pop(pop) { m_pop->AddRef(); }
    ~Hold() { m_pop->Release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PanekitWebPopWnd* m_pop;
  };

  ~PanekitWebPopWnd() override;

  class PanekitWebWndImpl* host() const;
  void onDocumentComplete();
  void callPage(const char16_t* function, const std::u16string* argument = nullptr);

  winport::ComRefCount m_count;
  BOOL m_handled = FALSE;
  int m_type = 0;
  int m_width = 0;
  int m_height = 0;
  int m_position = 0;
  int m_showTime = 0;
  std::u16string m_data;
  std::u16string m_url;
  bool m_parsed = false;
  DWORD m_cookie = 0;
  bool m_destroyed = false;
};
