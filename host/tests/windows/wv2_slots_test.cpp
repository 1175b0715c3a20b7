// The declarations in shell/wv2.hpp against the public WebView2.h, as written facts: each
// interface's id and the vtable slot of each method (0-2 are IUnknown's). The test runtime is
// built from the same header, so only this table can tell a slot out of place.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "shell/wv2.hpp"

namespace {

// GCC's C++ ABI (mingw included): a pointer to a virtual member function holds one plus the
// byte offset of its entry in the vtable.
template <class Member>
std::size_t slotOf(Member member) {
  // Raw mirrors how the ABI lays out a pointer to member function: two pointer-sized words, the
  // function word first and the this-adjustment second. The order of the fields matters, because
  // the bytes are copied over them without any conversion. slotOf is a template because each row
  // of the slot table passes a different member pointer type, with its own class and signature,
  // and all of them share this layout.
  struct Raw {
    // For a virtual function this is not an address but one plus a byte offset into the vtable.
    // For a non-virtual function it would be the code address, so a method that lost its virtual
    // would give a huge slot number and fail its row instead of passing by luck.
    std::ptrdiff_t pointer;
    // The second word is what a call would use to adjust the object pointer. slotOf never reads
    // it, since the slot follows from the first word alone, but it has to be here so that Raw is
    // as large as the member pointer being copied.
    std::ptrdiff_t adjust;
  };
  // This is checked at compile time for each member pointer type passed in. A compiler that stores
  // such pointers in another size, for instance as a single word, stops the build here rather than
  // letting the copy below read past the end of member or leave half of raw unset. It checks the
  // size only; what the words mean still rests on the ABI described above.
  static_assert(sizeof(Member) == sizeof(Raw));
  // Both words start at zero, though the copy below overwrites them in full because the sizes are
  // equal.
  Raw raw{};
  // The language offers no cast from a member pointer to a struct or an integer, so the bytes are
  // copied out. Reading member through a Raw pointer instead would break the aliasing rules, and
  // the optimiser could then return anything.
  std::memcpy(&raw, &member, sizeof raw);
  // Taking off the one leaves the byte offset, and dividing by the size of a vtable entry turns it
  // into an index. With 8-byte pointers, a method in slot 3 is stored as 25, and (25 - 1) / 8
  // gives 3; with 4-byte pointers it is stored as 13, and (13 - 1) / 4 gives 3 as well. The cast
  // applies before the division, so a null member pointer, stored as 0, wraps to a very large
  // number and cannot pass for slot 0.
  return static_cast<std::size_t>(raw.pointer - 1) / sizeof(void*);
}

// One row of the slot table, pairing a number written by hand with the number the compiler arrived
// at. Rows are filled by position, so the order of the fields must stay in step with the
// initialisers: swapping the two numbers would still compile and would only mix up the failure
// report, while swapping the two strings would mislabel it.
struct Slot {
  // This is a label for the failure message only. Nothing ties it to the class named in the slotOf
  // argument of the same row, so a copied row needs both changed by hand.
  const char* interfaceName;
  // Also a label only. The method really being measured is the one in the slotOf argument, and a
  // name there that the header does not declare is a compile error, not a failed test.
  const char* method;
  // A literal counted from the start of the whole vtable, inherited entries included. It must come
  // from the public header and not from running slotOf, or the row would compare the declaration
  // with itself.
  std::size_t expected;
  // Filled by slotOf while the table is being built, so it changes whenever a virtual method is
  // added, removed or moved ahead of this one in the declaration or in an interface it derives
  // from.
  std::size_t declared;
};

// One row of the id table. The two sides are held in different forms, text and binary, and meet
// only when the test formats the declared one.
struct InterfaceId {
  // Used only to say which row failed, as the ids alone would be hard to tell apart in the output.
  const char* interfaceName;
  // The id must be written exactly as StringFromGUID2 prints it, with braces, hyphens and
  // upper-case hex digits. The comparison is between strings, so a lower-case digit would fail
  // even though the id is the same.
  const char* expected;
  // Held by value, so the row keeps its own 16 bytes taken from the kIid of the interface.
  IID declared;
};

// Turns an id into text so that it can be compared with a literal and so that a mismatch prints
// two readable ids. An IID is a plain struct with no equality or printing that the test library
// could use to the same effect.
std::string text(const IID& iid) {
  // The text takes 38 characters and a terminating null, so 64 leaves room to spare. Clearing the
  // buffer means that it reads as an empty string if nothing is written to it, and an empty string
  // matches no row.
  wchar_t wide[64] = {};
  // The last argument counts wide characters, not bytes. Passing sizeof wide here would claim
  // twice the room there is, since a wchar_t takes two bytes on Windows.
  StringFromGUID2(iid, wide, 64);
  // Each wide character is narrowed to a char one by one. That loses nothing here, because the
  // text holds only braces, hyphens and hex digits, all of them ASCII; it would not do for general
  // text.
  return std::string(wide, wide + std::wcslen(wide));
}

// A COM call goes through the slot number, not the name, so a method out of place makes the caller
// run a different function with the wrong arguments. Two neighbours in the wrong order show up as
// a pair of failures: with get_Response and put_Response swapped, the first would give 5 against 4
// and the second 4 against 5.
TEST(Wv2Declarations, EveryMethodSitsInItsSlot) {
  // Rows for an interface run without gaps from its first own method, which is slot 3 when it
  // derives straight from IUnknown. ICoreWebView2Controller ends at 25, so
  // ICoreWebView2Controller2 begins at 26, and Controller3 and Controller4 carry on at 28 and 36.
  // An extra method slipped into the base therefore fails the later rows of the base and all rows
  // of those three. Methods declared after the last row of an interface are not measured, so a new
  // declaration needs its own row.
  const Slot slots[] = {
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke)},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke)},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke)},
    {"ICoreWebView2EnvironmentOptions", "get_AdditionalBrowserArguments", 3, slotOf(&wv2::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)},
    {"ICoreWebView2EnvironmentOptions", "put_AdditionalBrowserArguments", 4, slotOf(&wv2::ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments)},
    {"ICoreWebView2EnvironmentOptions", "get_Language", 5, slotOf(&wv2::ICoreWebView2EnvironmentOptions::get_Language)},
    {"ICoreWebView2EnvironmentOptions", "put_Language", 6, slotOf(&wv2::ICoreWebView2EnvironmentOptions::put_Language)},
    {"ICoreWebView2EnvironmentOptions", "get_TargetCompatibleBrowserVersion", 7, slotOf(&wv2::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)},
    {"ICoreWebView2EnvironmentOptions", "put_TargetCompatibleBrowserVersion", 8, slotOf(&wv2::ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion)},
    {"ICoreWebView2EnvironmentOptions", "get_AllowSingleSignOnUsingOSPrimaryAccount", 9, slotOf(&wv2::ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount)},
    {"ICoreWebView2EnvironmentOptions", "put_AllowSingleSignOnUsingOSPrimaryAccount", 10, slotOf(&wv2::ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount)},
    {"ICoreWebView2Environment", "CreateCoreWebView2Controller", 3, slotOf(&wv2::ICoreWebView2Environment::CreateCoreWebView2Controller)},
    {"ICoreWebView2Environment", "CreateWebResourceResponse", 4, slotOf(&wv2::ICoreWebView2Environment::CreateWebResourceResponse)},
    {"ICoreWebView2Controller", "get_IsVisible", 3, slotOf(&wv2::ICoreWebView2Controller::get_IsVisible)},
    {"ICoreWebView2Controller", "put_IsVisible", 4, slotOf(&wv2::ICoreWebView2Controller::put_IsVisible)},
    {"ICoreWebView2Controller", "get_Bounds", 5, slotOf(&wv2::ICoreWebView2Controller::get_Bounds)},
    {"ICoreWebView2Controller", "put_Bounds", 6, slotOf(&wv2::ICoreWebView2Controller::put_Bounds)},
    {"ICoreWebView2Controller", "get_ZoomFactor", 7, slotOf(&wv2::ICoreWebView2Controller::get_ZoomFactor)},
    {"ICoreWebView2Controller", "put_ZoomFactor", 8, slotOf(&wv2::ICoreWebView2Controller::put_ZoomFactor)},
    {"ICoreWebView2Controller", "add_ZoomFactorChanged", 9, slotOf(&wv2::ICoreWebView2Controller::add_ZoomFactorChanged)},
    {"ICoreWebView2Controller", "remove_ZoomFactorChanged", 10, slotOf(&wv2::ICoreWebView2Controller::remove_ZoomFactorChanged)},
    {"ICoreWebView2Controller", "SetBoundsAndZoomFactor", 11, slotOf(&wv2::ICoreWebView2Controller::SetBoundsAndZoomFactor)},
    {"ICoreWebView2Controller", "MoveFocus", 12, slotOf(&wv2::ICoreWebView2Controller::MoveFocus)},
    {"ICoreWebView2Controller", "add_MoveFocusRequested", 13, slotOf(&wv2::ICoreWebView2Controller::add_MoveFocusRequested)},
    {"ICoreWebView2Controller", "remove_MoveFocusRequested", 14, slotOf(&wv2::ICoreWebView2Controller::remove_MoveFocusRequested)},
    {"ICoreWebView2Controller", "add_GotFocus", 15, slotOf(&wv2::ICoreWebView2Controller::add_GotFocus)},
    {"ICoreWebView2Controller", "remove_GotFocus", 16, slotOf(&wv2::ICoreWebView2Controller::remove_GotFocus)},
    {"ICoreWebView2Controller", "add_LostFocus", 17, slotOf(&wv2::ICoreWebView2Controller::add_LostFocus)},
    {"ICoreWebView2Controller", "remove_LostFocus", 18, slotOf(&wv2::ICoreWebView2Controller::remove_LostFocus)},
    {"ICoreWebView2Controller", "add_AcceleratorKeyPressed", 19, slotOf(&wv2::ICoreWebView2Controller::add_AcceleratorKeyPressed)},
    {"ICoreWebView2Controller", "remove_AcceleratorKeyPressed", 20, slotOf(&wv2::ICoreWebView2Controller::remove_AcceleratorKeyPressed)},
    {"ICoreWebView2Controller", "get_ParentWindow", 21, slotOf(&wv2::ICoreWebView2Controller::get_ParentWindow)},
    {"ICoreWebView2Controller", "put_ParentWindow", 22, slotOf(&wv2::ICoreWebView2Controller::put_ParentWindow)},
    {"ICoreWebView2Controller", "NotifyParentWindowPositionChanged", 23, slotOf(&wv2::ICoreWebView2Controller::NotifyParentWindowPositionChanged)},
    {"ICoreWebView2Controller", "Close", 24, slotOf(&wv2::ICoreWebView2Controller::Close)},
    {"ICoreWebView2Controller", "get_CoreWebView2", 25, slotOf(&wv2::ICoreWebView2Controller::get_CoreWebView2)},
    {"ICoreWebView2Controller2", "get_DefaultBackgroundColor", 26, slotOf(&wv2::ICoreWebView2Controller2::get_DefaultBackgroundColor)},
    {"ICoreWebView2Controller2", "put_DefaultBackgroundColor", 27, slotOf(&wv2::ICoreWebView2Controller2::put_DefaultBackgroundColor)},
    {"ICoreWebView2Controller3", "get_RasterizationScale", 28, slotOf(&wv2::ICoreWebView2Controller3::get_RasterizationScale)},
    {"ICoreWebView2Controller3", "put_RasterizationScale", 29, slotOf(&wv2::ICoreWebView2Controller3::put_RasterizationScale)},
    {"ICoreWebView2Controller3", "get_ShouldDetectMonitorScaleChanges", 30, slotOf(&wv2::ICoreWebView2Controller3::get_ShouldDetectMonitorScaleChanges)},
    {"ICoreWebView2Controller3", "put_ShouldDetectMonitorScaleChanges", 31, slotOf(&wv2::ICoreWebView2Controller3::put_ShouldDetectMonitorScaleChanges)},
    {"ICoreWebView2Controller3", "add_RasterizationScaleChanged", 32, slotOf(&wv2::ICoreWebView2Controller3::add_RasterizationScaleChanged)},
    {"ICoreWebView2Controller3", "remove_RasterizationScaleChanged", 33, slotOf(&wv2::ICoreWebView2Controller3::remove_RasterizationScaleChanged)},
    {"ICoreWebView2Controller3", "get_BoundsMode", 34, slotOf(&wv2::ICoreWebView2Controller3::get_BoundsMode)},
    {"ICoreWebView2Controller3", "put_BoundsMode", 35, slotOf(&wv2::ICoreWebView2Controller3::put_BoundsMode)},
    {"ICoreWebView2Controller4", "get_AllowExternalDrop", 36, slotOf(&wv2::ICoreWebView2Controller4::get_AllowExternalDrop)},
    {"ICoreWebView2Controller4", "put_AllowExternalDrop", 37, slotOf(&wv2::ICoreWebView2Controller4::put_AllowExternalDrop)},
    {"ICoreWebView2Settings", "get_IsScriptEnabled", 3, slotOf(&wv2::ICoreWebView2Settings::get_IsScriptEnabled)},
    {"ICoreWebView2Settings", "put_IsScriptEnabled", 4, slotOf(&wv2::ICoreWebView2Settings::put_IsScriptEnabled)},
    {"ICoreWebView2Settings", "get_IsWebMessageEnabled", 5, slotOf(&wv2::ICoreWebView2Settings::get_IsWebMessageEnabled)},
    {"ICoreWebView2Settings", "put_IsWebMessageEnabled", 6, slotOf(&wv2::ICoreWebView2Settings::put_IsWebMessageEnabled)},
    {"ICoreWebView2Settings", "get_AreDefaultScriptDialogsEnabled", 7, slotOf(&wv2::ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled)},
    {"ICoreWebView2Settings", "put_AreDefaultScriptDialogsEnabled", 8, slotOf(&wv2::ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled)},
    {"ICoreWebView2Settings", "get_IsStatusBarEnabled", 9, slotOf(&wv2::ICoreWebView2Settings::get_IsStatusBarEnabled)},
    {"ICoreWebView2Settings", "put_IsStatusBarEnabled", 10, slotOf(&wv2::ICoreWebView2Settings::put_IsStatusBarEnabled)},
    {"ICoreWebView2Settings", "get_AreDevToolsEnabled", 11, slotOf(&wv2::ICoreWebView2Settings::get_AreDevToolsEnabled)},
    {"ICoreWebView2Settings", "put_AreDevToolsEnabled", 12, slotOf(&wv2::ICoreWebView2Settings::put_AreDevToolsEnabled)},
    {"ICoreWebView2Settings", "get_AreDefaultContextMenusEnabled", 13, slotOf(&wv2::ICoreWebView2Settings::get_AreDefaultContextMenusEnabled)},
    {"ICoreWebView2Settings", "put_AreDefaultContextMenusEnabled", 14, slotOf(&wv2::ICoreWebView2Settings::put_AreDefaultContextMenusEnabled)},
    {"ICoreWebView2Settings", "get_AreHostObjectsAllowed", 15, slotOf(&wv2::ICoreWebView2Settings::get_AreHostObjectsAllowed)},
    {"ICoreWebView2Settings", "put_AreHostObjectsAllowed", 16, slotOf(&wv2::ICoreWebView2Settings::put_AreHostObjectsAllowed)},
    {"ICoreWebView2Settings", "get_IsZoomControlEnabled", 17, slotOf(&wv2::ICoreWebView2Settings::get_IsZoomControlEnabled)},
    {"ICoreWebView2Settings", "put_IsZoomControlEnabled", 18, slotOf(&wv2::ICoreWebView2Settings::put_IsZoomControlEnabled)},
    {"ICoreWebView2Settings", "get_IsBuiltInErrorPageEnabled", 19, slotOf(&wv2::ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled)},
    {"ICoreWebView2Settings", "put_IsBuiltInErrorPageEnabled", 20, slotOf(&wv2::ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled)},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_Source", 3, slotOf(&wv2::ICoreWebView2WebMessageReceivedEventArgs::get_Source)},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_WebMessageAsJson", 4, slotOf(&wv2::ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson)},
    {"ICoreWebView2WebMessageReceivedEventArgs", "TryGetWebMessageAsString", 5, slotOf(&wv2::ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString)},
    {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2WebMessageReceivedEventHandler::Invoke)},
    {"ICoreWebView2NavigationStartingEventArgs", "get_Uri", 3, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::get_Uri)},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsUserInitiated", 4, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated)},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsRedirected", 5, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::get_IsRedirected)},
    {"ICoreWebView2NavigationStartingEventArgs", "get_RequestHeaders", 6, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders)},
    {"ICoreWebView2NavigationStartingEventArgs", "get_Cancel", 7, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::get_Cancel)},
    {"ICoreWebView2NavigationStartingEventArgs", "put_Cancel", 8, slotOf(&wv2::ICoreWebView2NavigationStartingEventArgs::put_Cancel)},
    {"ICoreWebView2NavigationStartingEventHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2NavigationStartingEventHandler::Invoke)},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_Uri", 3, slotOf(&wv2::ICoreWebView2NewWindowRequestedEventArgs::get_Uri)},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_NewWindow", 4, slotOf(&wv2::ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow)},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_NewWindow", 5, slotOf(&wv2::ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow)},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_Handled", 6, slotOf(&wv2::ICoreWebView2NewWindowRequestedEventArgs::put_Handled)},
    {"ICoreWebView2NewWindowRequestedEventHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2NewWindowRequestedEventHandler::Invoke)},
    {"ICoreWebView2WebResourceRequest", "get_Uri", 3, slotOf(&wv2::ICoreWebView2WebResourceRequest::get_Uri)},
    {"ICoreWebView2WebResourceRequest", "put_Uri", 4, slotOf(&wv2::ICoreWebView2WebResourceRequest::put_Uri)},
    {"ICoreWebView2WebResourceRequest", "get_Method", 5, slotOf(&wv2::ICoreWebView2WebResourceRequest::get_Method)},
    {"ICoreWebView2WebResourceResponse", "get_Content", 3, slotOf(&wv2::ICoreWebView2WebResourceResponse::get_Content)},
    {"ICoreWebView2WebResourceResponse", "put_Content", 4, slotOf(&wv2::ICoreWebView2WebResourceResponse::put_Content)},
    {"ICoreWebView2WebResourceResponse", "get_Headers", 5, slotOf(&wv2::ICoreWebView2WebResourceResponse::get_Headers)},
    {"ICoreWebView2WebResourceResponse", "get_StatusCode", 6, slotOf(&wv2::ICoreWebView2WebResourceResponse::get_StatusCode)},
    {"ICoreWebView2WebResourceRequestedEventArgs", "get_Request", 3, slotOf(&wv2::ICoreWebView2WebResourceRequestedEventArgs::get_Request)},
    {"ICoreWebView2WebResourceRequestedEventArgs", "get_Response", 4, slotOf(&wv2::ICoreWebView2WebResourceRequestedEventArgs::get_Response)},
    {"ICoreWebView2WebResourceRequestedEventArgs", "put_Response", 5, slotOf(&wv2::ICoreWebView2WebResourceRequestedEventArgs::put_Response)},
    {"ICoreWebView2WebResourceRequestedEventHandler", "Invoke", 3, slotOf(&wv2::ICoreWebView2WebResourceRequestedEventHandler::Invoke)},
    {"ICoreWebView2", "get_Settings", 3, slotOf(&wv2::ICoreWebView2::get_Settings)},
    {"ICoreWebView2", "get_Source", 4, slotOf(&wv2::ICoreWebView2::get_Source)},
    {"ICoreWebView2", "Navigate", 5, slotOf(&wv2::ICoreWebView2::Navigate)},
    {"ICoreWebView2", "NavigateToString", 6, slotOf(&wv2::ICoreWebView2::NavigateToString)},
    {"ICoreWebView2", "add_NavigationStarting", 7, slotOf(&wv2::ICoreWebView2::add_NavigationStarting)},
    {"ICoreWebView2", "remove_NavigationStarting", 8, slotOf(&wv2::ICoreWebView2::remove_NavigationStarting)},
    {"ICoreWebView2", "add_ContentLoading", 9, slotOf(&wv2::ICoreWebView2::add_ContentLoading)},
    {"ICoreWebView2", "remove_ContentLoading", 10, slotOf(&wv2::ICoreWebView2::remove_ContentLoading)},
    {"ICoreWebView2", "add_SourceChanged", 11, slotOf(&wv2::ICoreWebView2::add_SourceChanged)},
    {"ICoreWebView2", "remove_SourceChanged", 12, slotOf(&wv2::ICoreWebView2::remove_SourceChanged)},
    {"ICoreWebView2", "add_HistoryChanged", 13, slotOf(&wv2::ICoreWebView2::add_HistoryChanged)},
    {"ICoreWebView2", "remove_HistoryChanged", 14, slotOf(&wv2::ICoreWebView2::remove_HistoryChanged)},
    {"ICoreWebView2", "add_NavigationCompleted", 15, slotOf(&wv2::ICoreWebView2::add_NavigationCompleted)},
    {"ICoreWebView2", "remove_NavigationCompleted", 16, slotOf(&wv2::ICoreWebView2::remove_NavigationCompleted)},
    {"ICoreWebView2", "add_FrameNavigationStarting", 17, slotOf(&wv2::ICoreWebView2::add_FrameNavigationStarting)},
    {"ICoreWebView2", "remove_FrameNavigationStarting", 18, slotOf(&wv2::ICoreWebView2::remove_FrameNavigationStarting)},
    {"ICoreWebView2", "add_FrameNavigationCompleted", 19, slotOf(&wv2::ICoreWebView2::add_FrameNavigationCompleted)},
    {"ICoreWebView2", "remove_FrameNavigationCompleted", 20, slotOf(&wv2::ICoreWebView2::remove_FrameNavigationCompleted)},
    {"ICoreWebView2", "add_ScriptDialogOpening", 21, slotOf(&wv2::ICoreWebView2::add_ScriptDialogOpening)},
    {"ICoreWebView2", "remove_ScriptDialogOpening", 22, slotOf(&wv2::ICoreWebView2::remove_ScriptDialogOpening)},
    {"ICoreWebView2", "add_PermissionRequested", 23, slotOf(&wv2::ICoreWebView2::add_PermissionRequested)},
    {"ICoreWebView2", "remove_PermissionRequested", 24, slotOf(&wv2::ICoreWebView2::remove_PermissionRequested)},
    {"ICoreWebView2", "add_ProcessFailed", 25, slotOf(&wv2::ICoreWebView2::add_ProcessFailed)},
    {"ICoreWebView2", "remove_ProcessFailed", 26, slotOf(&wv2::ICoreWebView2::remove_ProcessFailed)},
    {"ICoreWebView2", "AddScriptToExecuteOnDocumentCreated", 27, slotOf(&wv2::ICoreWebView2::AddScriptToExecuteOnDocumentCreated)},
    {"ICoreWebView2", "RemoveScriptToExecuteOnDocumentCreated", 28, slotOf(&wv2::ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated)},
    {"ICoreWebView2", "ExecuteScript", 29, slotOf(&wv2::ICoreWebView2::ExecuteScript)},
    {"ICoreWebView2", "CapturePreview", 30, slotOf(&wv2::ICoreWebView2::CapturePreview)},
    {"ICoreWebView2", "Reload", 31, slotOf(&wv2::ICoreWebView2::Reload)},
    {"ICoreWebView2", "PostWebMessageAsJson", 32, slotOf(&wv2::ICoreWebView2::PostWebMessageAsJson)},
    {"ICoreWebView2", "PostWebMessageAsString", 33, slotOf(&wv2::ICoreWebView2::PostWebMessageAsString)},
    {"ICoreWebView2", "add_WebMessageReceived", 34, slotOf(&wv2::ICoreWebView2::add_WebMessageReceived)},
    {"ICoreWebView2", "remove_WebMessageReceived", 35, slotOf(&wv2::ICoreWebView2::remove_WebMessageReceived)},
    {"ICoreWebView2", "CallDevToolsProtocolMethod", 36, slotOf(&wv2::ICoreWebView2::CallDevToolsProtocolMethod)},
    {"ICoreWebView2", "get_BrowserProcessId", 37, slotOf(&wv2::ICoreWebView2::get_BrowserProcessId)},
    {"ICoreWebView2", "get_CanGoBack", 38, slotOf(&wv2::ICoreWebView2::get_CanGoBack)},
    {"ICoreWebView2", "get_CanGoForward", 39, slotOf(&wv2::ICoreWebView2::get_CanGoForward)},
    {"ICoreWebView2", "GoBack", 40, slotOf(&wv2::ICoreWebView2::GoBack)},
    {"ICoreWebView2", "GoForward", 41, slotOf(&wv2::ICoreWebView2::GoForward)},
    {"ICoreWebView2", "GetDevToolsProtocolEventReceiver", 42, slotOf(&wv2::ICoreWebView2::GetDevToolsProtocolEventReceiver)},
    {"ICoreWebView2", "Stop", 43, slotOf(&wv2::ICoreWebView2::Stop)},
    {"ICoreWebView2", "add_NewWindowRequested", 44, slotOf(&wv2::ICoreWebView2::add_NewWindowRequested)},
    {"ICoreWebView2", "remove_NewWindowRequested", 45, slotOf(&wv2::ICoreWebView2::remove_NewWindowRequested)},
    {"ICoreWebView2", "add_DocumentTitleChanged", 46, slotOf(&wv2::ICoreWebView2::add_DocumentTitleChanged)},
    {"ICoreWebView2", "remove_DocumentTitleChanged", 47, slotOf(&wv2::ICoreWebView2::remove_DocumentTitleChanged)},
    {"ICoreWebView2", "get_DocumentTitle", 48, slotOf(&wv2::ICoreWebView2::get_DocumentTitle)},
    {"ICoreWebView2", "AddHostObjectToScript", 49, slotOf(&wv2::ICoreWebView2::AddHostObjectToScript)},
    {"ICoreWebView2", "RemoveHostObjectFromScript", 50, slotOf(&wv2::ICoreWebView2::RemoveHostObjectFromScript)},
    {"ICoreWebView2", "OpenDevToolsWindow", 51, slotOf(&wv2::ICoreWebView2::OpenDevToolsWindow)},
    {"ICoreWebView2", "add_ContainsFullScreenElementChanged", 52, slotOf(&wv2::ICoreWebView2::add_ContainsFullScreenElementChanged)},
    {"ICoreWebView2", "remove_ContainsFullScreenElementChanged", 53, slotOf(&wv2::ICoreWebView2::remove_ContainsFullScreenElementChanged)},
    {"ICoreWebView2", "get_ContainsFullScreenElement", 54, slotOf(&wv2::ICoreWebView2::get_ContainsFullScreenElement)},
    {"ICoreWebView2", "add_WebResourceRequested", 55, slotOf(&wv2::ICoreWebView2::add_WebResourceRequested)},
    {"ICoreWebView2", "remove_WebResourceRequested", 56, slotOf(&wv2::ICoreWebView2::remove_WebResourceRequested)},
    {"ICoreWebView2", "AddWebResourceRequestedFilter", 57, slotOf(&wv2::ICoreWebView2::AddWebResourceRequestedFilter)},
  };
  // All rows are visited even after a mismatch, because EXPECT_EQ records a failure and goes on.
  // That helps in reading the result: a run of rows each one too high points to an extra method
  // just before the first of them, and one too low to a missing one.
  for (const auto& slot : slots) {
    // The streamed label is printed only when the row fails. Without it the report would show two
    // bare numbers and no hint of which of the many rows they came from.
    EXPECT_EQ(slot.declared, slot.expected) << slot.interfaceName << "::" << slot.method;
  }
}

// QueryInterface picks an interface by its id alone, so a wrong digit would make a lookup fail or
// answer for another interface, however well the slots line up. The slot test cannot notice that,
// which is why ids are checked apart.
TEST(Wv2Declarations, EveryInterfaceHasItsId) {
  // The interfaces here are the same ones that appear in the slot table. The later controller
  // versions have rows of their own because an extended COM interface gets a new id, even though
  // it shares the vtable start of its base. An interface added to the header needs a row here as
  // well as its slot rows, since nothing lists the declarations automatically.
  const InterfaceId ids[] = {
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}", wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}", wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}", wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::kIid},
    {"ICoreWebView2EnvironmentOptions", "{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}", wv2::ICoreWebView2EnvironmentOptions::kIid},
    {"ICoreWebView2Environment", "{B96D755E-0319-4E92-A296-23436F46A1FC}", wv2::ICoreWebView2Environment::kIid},
    {"ICoreWebView2Controller", "{4D00C0D1-9434-4EB6-8078-8697A560334F}", wv2::ICoreWebView2Controller::kIid},
    {"ICoreWebView2Controller2", "{C979903E-D4CA-4228-92EB-47EE3FA96EAB}", wv2::ICoreWebView2Controller2::kIid},
    {"ICoreWebView2Controller3", "{F9614724-5D2B-41DC-AEF7-73D62B51543B}", wv2::ICoreWebView2Controller3::kIid},
    {"ICoreWebView2Controller4", "{97D418D5-A426-4E49-A151-E1A10F327D9E}", wv2::ICoreWebView2Controller4::kIid},
    {"ICoreWebView2Settings", "{E562E4F0-D7FA-43AC-8D71-C05150499F00}", wv2::ICoreWebView2Settings::kIid},
    {"ICoreWebView2WebMessageReceivedEventArgs", "{0F99A40C-E962-4207-9E92-E3D542EFF849}", wv2::ICoreWebView2WebMessageReceivedEventArgs::kIid},
    {"ICoreWebView2WebMessageReceivedEventHandler", "{57213F19-00E6-49FA-8E07-898EA01ECBD2}", wv2::ICoreWebView2WebMessageReceivedEventHandler::kIid},
    {"ICoreWebView2NavigationStartingEventArgs", "{5B495469-E119-438A-9B18-7604F25F2E49}", wv2::ICoreWebView2NavigationStartingEventArgs::kIid},
    {"ICoreWebView2NavigationStartingEventHandler", "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}", wv2::ICoreWebView2NavigationStartingEventHandler::kIid},
    {"ICoreWebView2NewWindowRequestedEventArgs", "{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}", wv2::ICoreWebView2NewWindowRequestedEventArgs::kIid},
    {"ICoreWebView2NewWindowRequestedEventHandler", "{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}", wv2::ICoreWebView2NewWindowRequestedEventHandler::kIid},
    {"ICoreWebView2WebResourceRequest", "{97055CD4-512C-4264-8B5F-E3F446CEA6A5}", wv2::ICoreWebView2WebResourceRequest::kIid},
    {"ICoreWebView2WebResourceResponse", "{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}", wv2::ICoreWebView2WebResourceResponse::kIid},
    {"ICoreWebView2WebResourceRequestedEventArgs", "{453E667F-12C7-49D4-BE6D-DDBE7956F57A}", wv2::ICoreWebView2WebResourceRequestedEventArgs::kIid},
    {"ICoreWebView2WebResourceRequestedEventHandler", "{AB00B74C-15F1-4646-80E8-E76341D25D71}", wv2::ICoreWebView2WebResourceRequestedEventHandler::kIid},
    {"ICoreWebView2", "{76ECEACB-0462-4D94-AC83-423A6793775E}", wv2::ICoreWebView2::kIid},
  };
  // The left side is a std::string, so the comparison with the literal goes by content and not by
  // address. As in the slot test, a mismatch does not stop the loop, and every wrong id is
  // reported in one run.
  for (const auto& id : ids) EXPECT_EQ(text(id.declared), id.expected) << id.interfaceName;
}

}  // namespace
