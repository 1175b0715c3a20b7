/*
 * Mirrors the binary shape of the WebView2 runtime's COM interfaces, so calls through these
 * abstract structs reach the right vtable entry. Control runs in a chain: the entry point takes
 * options and a completion handler, the handler receives an environment, that creates a
 * controller, and the controller hands out the ICoreWebView2 on which event handlers are
 * registered. An event handler gets an args object to read and answer. ComPtr::query and
 * Object::QueryInterface go by the kIid constants, so an id and its method list must stay paired.
 * Inserting, removing or reordering a virtual method shifts the slots after it.
 */
#pragma once
// The few WebView2 COM interfaces the Windows shell uses, declared here because the SDK is not
// available to this build. Source of facts: the public WebView2.h of the WebView2 SDK
// (Microsoft.Web.WebView2): interface ids, the order of each interface's methods (its vtable
// slots) and their signatures. Each interface is declared up to the last method the shell or
// the test runtime calls; host/tests/windows/wv2_slots_test.cpp pins every slot.
#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace wv2 {

// Identifies one registration: an add_ method fills it and the matching remove_ method takes it
// back. It is passed by value there, so its size, one 64-bit integer, is part of the call's binary
// form.
struct EventToken {
  std::int64_t value;
};

// Passed through, never called by us: only their pointers appear in the slots below.
struct IncompleteArgs;
// Kept apart from the aliases below because it gets a full definition further down; it is named
// here for the navigation args, which mention it first.
struct ICoreWebView2HttpRequestHeaders;
using ICoreWebView2HttpHeadersCollectionIterator = IncompleteArgs;
using ICoreWebView2HttpResponseHeaders = IncompleteArgs;
using ICoreWebView2WindowFeatures = IncompleteArgs;
using UnusedHandler = IUnknown;

// The fixed int base keeps the argument 32 bits wide, as the runtime expects. Only the value that
// matches all kinds of request is named.
enum WebResourceContext : int { kWebResourceContextAll = 0 };

// Named ahead of their definitions because the handlers and getters below refer to one another in
// both directions; a pointer parameter needs no more than the name.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;

// Receives the outcome of creating the environment. `errorCode` has to be checked before
// `environment` is used, and the pointer is borrowed: code that keeps it past Invoke takes its own
// reference, as ComPtr::retain does.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  static constexpr IID kIid{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) = 0;
};

// The same pattern one step later, for the controller. A Handler for it is instantiated with
// exactly HRESULT and ICoreWebView2Controller*, because its Args must reproduce this Invoke for
// the override to compile.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr IID kIid{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) = 0;
};

// `id` names the registered script and is what RemoveScriptToExecuteOnDocumentCreated takes back.
// The text belongs to the runtime, so it is copied if it has to outlive the call.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr IID kIid{0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR id) = 0;
};

// Implemented by the host and handed to the runtime when the environment is created.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // Here the runtime is the caller, so the host's class needs a body for the whole list, setters
  // included; one pure virtual left open makes the class abstract.
  static constexpr IID kIid{0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // The runtime frees the text it gets from this and the other string getters here. An
  // implementation therefore allocates it with CoTaskMemAlloc, as taskCopy does, and does not
  // return a pointer into its own string.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  // BOOL is a 32-bit int, not C++ bool; the width matters because the value is written through the
  // caller's pointer.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Its own methods fill slots 3 and 4, after IUnknown's QueryInterface, AddRef and Release in 0 to
// 2. The same offset of three holds for the other interfaces here that derive directly from
// IUnknown.
struct ICoreWebView2Environment : IUnknown {
  static constexpr IID kIid{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // Returns before the controller exists: the HRESULT covers only the start of the work, and the
  // controller or its error arrives through `handler`.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // Builds the response that is later handed to put_Response. `headers` is one text holding all
  // header lines, separated by line breaks. `response` comes back with a reference the caller
  // owns, fit for ComPtr::put.
  virtual HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) = 0;
};

// Ties a web view to its parent window. Its 23 methods fill slots 3 to 25, from get_IsVisible to
// get_CoreWebView2; the derived versions continue from 26.
struct ICoreWebView2Controller : IUnknown {
  static constexpr IID kIid{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // RECT travels by value here but by pointer in the getter. It holds edges within the parent's
  // client area, not a width and height: 800 by 600 placed at left 10, top 20 has right 810 and
  // bottom 620.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
  // The handler is typed as plain IUnknown, which is enough to hold slots 9 and 10. The compiler
  // accepts any COM object there, so using such an event first needs its proper handler interface
  // declared.
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the web view down, which releasing pointers alone does not replace. The controller and
  // its ICoreWebView2 are of no further use afterwards, so calls on them have to be finished
  // first.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // The way from the hosting window to the page itself. The out pointer carries a reference, so it
  // goes through ComPtr::put or adopt; retain would add a second one and leak the first.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// Alpha comes first in memory, unlike the common RGBA order: opaque red is {255, 255, 0, 0}. The
// four bytes are passed by value, so reordering the fields would swap channels without a compile
// error.
struct Color {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

// Reached from a ComPtr<ICoreWebView2Controller> with query<ICoreWebView2Controller2>(), which
// yields an empty pointer when the runtime does not know the id. Deriving from the first version
// puts these two methods in slots 26 and 27.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  static constexpr IID kIid{0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;
};

// Adds slots 28 to 35. The scale is a factor and not a dpi value: a monitor set to 150 percent
// corresponds to 1.5.
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  static constexpr IID kIid{0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
  virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
  // While this is on, the runtime follows the monitor's scale itself. A host that sets
  // RasterizationScale by hand turns it off, or a move to another monitor can replace the value.
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(UnusedHandler* handler,
                                                                  EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventToken token) = 0;
  // Declared as int because the SDK's enum is not declared here; both are 32 bits wide, so the
  // call's binary form is the same.
  virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(int* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(int mode) = 0;
};

// Runtimes from 2022 on: whether files dragged in from outside reach the page.
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  static constexpr IID kIid{0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
  // Slots 36 and 37. They are right only while the three earlier versions are complete; dropping
  // one method from any of those would make this call run a different function.
  virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};

// Nine get and put pairs fill slots 3 to 20. Several of these settings take hold only with the
// next navigation, so they belong before the first Navigate.
struct ICoreWebView2Settings : IUnknown {
  static constexpr IID kIid{0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  // Both directions of the message path depend on this: postMessage in the page and the
  // PostWebMessage methods of ICoreWebView2.
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  // Covers zooming by the user, with the keyboard or the wheel; put_ZoomFactor on the controller
  // works regardless.
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};

// Offers one message in two forms. The args object is borrowed for the duration of Invoke, while
// the strings its getters return are the receiver's to free, which TaskString does.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr IID kIid{0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // The URI of the document that posted the message. It is a full URI and not an origin, so a host
  // that accepts only its own origin has to parse it before comparing.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
  // Fails when the page posted something other than a string: postMessage("hi") gives hi, while
  // for postMessage({a: 1}) only the JSON getter has a result.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

// Registered through add_WebMessageReceived; `sender` is borrowed like `args`. No exception may
// cross Invoke, and Handler turns one into E_FAIL.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr IID kIid{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Serves top-level navigations and, through add_FrameNavigationStarting, those of frames too. A
// policy meant for both has to be registered on both events.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr IID kIid{0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  // Has to be set before Invoke returns: these args offer no deferral, so whether to stop a
  // navigation is decided synchronously.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr IID kIid{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Raised when the page asks for another window, by window.open or a link that targets one. The
// methods declared here fill slots 3 to 6.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr IID kIid{0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
  // TRUE without a NewWindow means that no window is shown; left at FALSE, the runtime opens one
  // of its own.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2HttpRequestHeaders : IUnknown {
  static constexpr IID kIid{0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
  // Fails when the request has no header of that name.
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                               ICoreWebView2HttpHeadersCollectionIterator** values) = 0;
  // Separates a missing header from other failures of GetHeader, at the price of a second call.
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** headers) = 0;
};

// What the page asked for. Each getter hands over ownership: TaskString suits the texts,
// ComPtr::put the content and the headers.
struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr IID kIid{0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
  // The request's body; null when it has none.
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

// Named here because the request args mention it before its definition.
struct ICoreWebView2Deferral;

// Made by the environment's CreateWebResourceResponse. The runtime reads the content stream after
// put_Response, so the data behind it has to live as long as the stream does.
struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr IID kIid{0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
};

// Carries one intercepted request. If no response has been put when Invoke returns, or when a
// deferral completes, the request goes on as if it had not been intercepted.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr IID kIid{0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  // The response may then be given later, from the UI thread, before completing the deferral.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// Lets an event's answer wait until the host has asked the user.
struct ICoreWebView2Deferral : IUnknown {
  static constexpr IID kIid{0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};
  // Ends the wait. Until then the event stays unanswered, and for a script dialog the page's
  // script stays blocked, so a path that gives up still has to call this.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// The runtime writes these numbers through the pointer given to get_Kind, so both the values and
// the int base are fixed. The default and result texts matter for the prompt kind only.
enum ScriptDialogKind : int {
  kScriptDialogAlert = 0,
  kScriptDialogConfirm = 1,
  kScriptDialogPrompt = 2,
  kScriptDialogBeforeUnload = 3,
};

// Raised for the page's alert, confirm and prompt once the runtime's own dialogs are off.
struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
  static constexpr IID kIid{0x7390bb70, 0xabe0, 0x4843, {0x95, 0x29, 0xf1, 0x43, 0xb3, 0x1b, 0x03, 0xd6}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
  // Stands for the OK button. There is no method for cancelling: leaving this uncalled is the
  // cancel, after which confirm returns false and prompt returns null.
  virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) = 0;
  // Of use only together with Accept, since a cancelled prompt returns null whatever text was put.
  virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) = 0;
  // Needed when the dialog stays open after Invoke returns. The args have to be retained as well,
  // or there is nothing left to call Accept on.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
  static constexpr IID kIid{0xef381bf9, 0xafa8, 0x4e37, {0x91, 0xc4, 0x8a, 0xc4, 0x85, 0x24, 0xbd, 0xfb}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};

// Raised when a navigation has ended, loaded or not; the error status is a
// COREWEBVIEW2_WEB_ERROR_STATUS.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr IID kIid{0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
  // FALSE covers a cancelled navigation as well as a failed one, so a host that refuses one in
  // NavigationStarting can see its own refusal here.
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
  // A plain int of the same width as the SDK's enum. It explains a failure, so it is worth reading
  // once get_IsSuccess has given FALSE.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr IID kIid{0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// Raised when one of the runtime's processes fails; what to do depends on which one.
enum ProcessFailedKind : int {
  // This one takes the whole web view with it, so a new environment and controller are needed.
  // After a render process exit the view remains and a reload can bring the page back.
  kBrowserProcessExited = 0,
  kRenderProcessExited = 1,
  // The process still runs, so this can be reported repeatedly while the hang lasts, and the page
  // may recover by itself.
  kRenderProcessUnresponsive = 2,
  // The main page lives on; only frames shown by that process are lost, which is why this is told
  // apart from value 1.
  kFrameRenderProcessExited = 3,
  kUtilityProcessExited = 4,
  kSandboxHelperProcessExited = 5,
  kGpuProcessExited = 6,
  kPpapiPluginProcessExited = 7,
  kPpapiBrokerProcessExited = 8,
  kUnknownProcessExited = 9,
};

// A newer runtime can report a kind outside 0 to 9. The fixed int base makes holding such a value
// well defined, but a switch over it needs a default.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr IID kIid{0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr IID kIid{0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// The result of a script run in the page, as JSON text.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr IID kIid{0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
  // The text is borrowed and JSON-encoded: a script whose result is the string ok arrives as "ok"
  // with its quotes, and one without a value arrives as null.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultObjectAsJson) = 0;
};

// Item and collection refer to each other, since an entry can hold a submenu, so one of them has
// to be named first.
struct ICoreWebView2ContextMenuItemCollection;

// One entry of the runtime's own right-click menu; `Name` is its unlocalized name ("cut", "copy",
// "paste", "selectAll", ...), `CommandId` what the runtime runs when it is chosen.
struct ICoreWebView2ContextMenuItem : IUnknown {
  static constexpr IID kIid{0x7aed49e3, 0xa93f, 0x497a, {0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c, 0x65}};
  // Matching on this name and not on the label keeps the choice of entries independent of the
  // display language.
  virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* value) = 0;
  // The number to hand to put_SelectedCommandId. The ids are the runtime's to assign, so they are
  // read from the menu at hand and not written down as constants.
  virtual HRESULT STDMETHODCALLTYPE get_CommandId(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Icon(IStream** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Kind(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL* value) = 0;
  // Matters for an entry that opens a submenu; a search by name through the top collection alone
  // does not see the entries inside it.
  virtual HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection** value) = 0;
};

// Read by index from 0 to the count less one: a count of 3 allows 0, 1 and 2. Items come with a
// reference the caller owns, so a loop that passes the same ComPtr through put releases the
// previous item each time.
struct ICoreWebView2ContextMenuItemCollection : IUnknown {
  static constexpr IID kIid{0xf562a2f5, 0xc415, 0x45cf, {0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2, 0x76, 0xd3}};
  virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** value) = 0;
};

// Where the right-click happened: in a field one can edit, over selected text.
struct ICoreWebView2ContextMenuTarget : IUnknown {
  static constexpr IID kIid{0xb8611d99, 0xeed6, 0x4f3f, {0x90, 0x2c, 0xa1, 0x98, 0x50, 0x2a, 0xd4, 0x72}};
  virtual HRESULT STDMETHODCALLTYPE get_Kind(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* value) = 0;
  // The optional texts come as a flag and a value; asking the flag first tells an absent link from
  // an empty one.
  virtual HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LinkText(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* value) = 0;
  // With get_IsEditable this gives the same two facts that the GTK view reads from its hit test
  // and passes to editMenuActions.
  virtual HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* value) = 0;
};

// Handled = TRUE: the runtime shows no menu of its own and runs SelectedCommandId, if any, once
// the deferral (when taken) completes.
struct ICoreWebView2ContextMenuRequestedEventArgs : IUnknown {
  static constexpr IID kIid{0xa1d309ee, 0xc03f, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
  virtual HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** value) = 0;
  // Relative to the web view's upper left corner, so a menu placed on the screen needs the view's
  // position added: a click at 30, 40 in a view at 100, 200 lands at 130, 240.
  virtual HRESULT STDMETHODCALLTYPE get_Location(POINT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
  // A popup menu shown inside Invoke would run a nested message loop within the runtime's call.
  // With a deferral the host can return first and show the menu afterwards.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// Registered on ICoreWebView2_11 and not on the base interface, although `sender` is typed as the
// base.
struct ICoreWebView2ContextMenuRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ContextMenuRequestedEventArgs* args) = 0;
};

// The page side of the web view: loading, scripts, messages and events. Its 58 methods fill slots
// 3 to 60 and the numbered versions below continue from 61, so the list has to be complete, unused
// methods included.
struct ICoreWebView2 : IUnknown {
  static constexpr IID kIid{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Only starts the load; its outcome is reported through NavigationCompleted. Handlers that must
  // see the first page are added before this call.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
  // The runtime holds its own reference to a registered handler, so the caller may release its
  // ComPtr after adding. Raw pointers captured in the handler have to stay valid until remove_ is
  // called with the same token.
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;
  // Takes the same handler interface as the top-level event, and the args do not say which of the
  // two raised it; separate handler objects keep them apart.
  virtual HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(UnusedHandler* handler,
                                                                 EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;
  // Affects documents created later, not one already loaded. Registration finishes asynchronously,
  // so a script needed in the first page has to be confirmed through `handler` before Navigate.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // Runs once in the page as it is now, unlike a script added for document creation, which runs
  // again in each new document.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                  ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(int imageFormat, IStream* imageStream,
                                                   UnusedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  // The text must be valid JSON, and the page receives the parsed value: the text 3 arrives as a
  // number here and as a string through PostWebMessageAsString.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                                                               UnusedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName,
                                                                     IUnknown** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(UnusedHandler* handler,
                                                                         EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken token) = 0;
  // Without a matching filter the event above is not raised. `uri` is a pattern in which * stands
  // for any run of characters, and a filter is removed with the same pair of uri and context.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                  WebResourceContext context) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                                     WebResourceContext context) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventToken token) = 0;
};

// The versions between ICoreWebView2 and ICoreWebView2_11, declared only so that the right-click
// event sits in its slot; the shell calls none of their methods.
struct ICoreWebView2_2 : ICoreWebView2 {
  // Slot 61. This version and the ones up to 10 have no kIid of their own, so the name would
  // resolve to the one inherited from ICoreWebView2. ComPtr::query is therefore meant for
  // ICoreWebView2 or ICoreWebView2_11, not for the steps between.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(UnusedHandler* handler,
                                                                    EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** cookieManager) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

// Slots 68 to 72, after the seven methods of version 2.
struct ICoreWebView2_3 : ICoreWebView2_2 {
  virtual HRESULT STDMETHODCALLTYPE TrySuspend(UnusedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath,
                                                                      int accessKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) = 0;
};

// Slots 73 to 76, two add_ and remove_ pairs.
struct ICoreWebView2_4 : ICoreWebView2_3 {
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventToken token) = 0;
};

struct ICoreWebView2_5 : ICoreWebView2_4 {
  virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(UnusedHandler* handler,
                                                                   EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventToken token) = 0;
};

// A single method in slot 79. Leaving it out would move add_ContextMenuRequested from slot 100 to
// 99, where the runtime has CallDevToolsProtocolMethodForSession.
struct ICoreWebView2_6 : ICoreWebView2_5 {
  virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
  // The print settings are typed as IUnknown because a pointer of any interface type fills the
  // slot equally well.
  virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR resultFilePath, IUnknown* printSettings,
                                               UnusedHandler* handler) = 0;
};

// Slots 81 to 87.
struct ICoreWebView2_8 : ICoreWebView2_7 {
  virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(UnusedHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(UnusedHandler* handler,
                                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;
};

// Slots 88 to 96. The margin's setter takes POINT by value and its getter by pointer, and the
// declarations have to keep that difference.
struct ICoreWebView2_9 : ICoreWebView2_8 {
  virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(UnusedHandler* handler,
                                                                           EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(int value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
  virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(UnusedHandler* handler,
                                                                     EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventToken token) = 0;
};

// Runtimes from 1.0.1185 on: the right-click event.
struct ICoreWebView2_11 : ICoreWebView2_10 {
  // Asking for this id through ComPtr::query gives an empty pointer on an older runtime, which
  // then has no right-click event to register for.
  static constexpr IID kIid{0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR sessionId,
                                                                         LPCWSTR methodName,
                                                                         LPCWSTR parametersAsJson,
                                                                         UnusedHandler* handler) = 0;
  // Slot 100: IUnknown's 3 entries, 58 of the base, 38 of versions 2 to 10 and the method above
  // come before it, and 3 + 58 + 38 + 1 = 100.
  virtual HRESULT STDMETHODCALLTYPE
  add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventToken token) = 0;
};

// The runtime's own entry point (see wv2.runtime.cpp for what that relies on).
using CreateEnvironmentFunction =
    HRESULT(STDAPICALLTYPE*)(BOOL checkRunningInstance, int runtimeType, LPCWSTR userDataFolder,
                             ICoreWebView2EnvironmentOptions* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// Narrow text, the form in which GetProcAddress takes a name. An export looked up by name carries
// no type, so nothing checks it against the function pointer type above; the two have to be kept
// in step by hand.
inline constexpr char kCreateEnvironmentExport[] = "CreateWebViewEnvironmentWithOptionsInternal";

}  // namespace wv2
