// A WebView2 runtime of our own for the shell's tests: the same entry point and interfaces
// as the installed runtime (declared in shell/wv2.hpp), recording what the shell asks and
// playing the page's side when the test says so. It draws nothing and runs no script.
#include "fake_webview2.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/wv2.com.hpp"
#include "shell/wv2.hpp"

namespace vorlane::testing {
namespace {

using namespace wv2;

FakeRuntimeLog& theLog() {
  static FakeRuntimeLog log;
  return log;
}

std::wstring environmentText(const wchar_t* name) {
  wchar_t text[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, text, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(text, length) : std::wstring();
}

// Whether VORLANE_FAKE_FAIL asks this step to fail now; "step-once" fails its first time only.
bool failsNow(const std::wstring& step) {
  static std::wstring seen;
  static std::map<std::wstring, int> asked;
  const std::wstring list = L"," + environmentText(L"VORLANE_FAKE_FAIL") + L",";
  if (list != seen) {  // "once" counts from when the list was set
    seen = list;
    asked.clear();
  }
  const int times = ++asked[step];
  if (list.find(L"," + step + L",") != std::wstring::npos) return true;
  return times == 1 && list.find(L"," + step + L"-once,") != std::wstring::npos;
}

// With VORLANE_FAKE_EVENTS naming a file, a line for each thing a test outside the process waits for.
void noteEvent(const std::string& line) {
  const std::wstring path = environmentText(L"VORLANE_FAKE_EVENTS");
  if (path.empty()) return;
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

bool pageHung = false;

// The page played inside the executable's own run (see the end of this file).
namespace scripted {
void pageLoaded();
void answerPosted();
}  // namespace scripted

// The real runtime answers creation calls later, from the caller's message loop; so do we.
void later(std::function<void()> work) {
  static std::deque<std::function<void()>> queue;
  queue.push_back(std::move(work));
  SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (queue.empty()) return;
    auto next = std::move(queue.front());
    queue.pop_front();
    next();
  });
}

// How far the next response's body is read (the page of a resource request may go away).
std::size_t readLimit = std::string::npos;

std::string readAll(IStream* stream) {
  std::string out;
  if (!stream) return out;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char buffer[65536];
  ULONG got = 0;
  while (out.size() < readLimit) {
    const auto want = static_cast<ULONG>(std::min<std::size_t>(sizeof buffer, readLimit - out.size()));
    if (FAILED(stream->Read(buffer, want, &got)) || got == 0) break;
    out.append(buffer, got);
  }
  return out;
}

// "https://a/*" matches what starts with "https://a/".
bool filterMatches(const std::wstring& filter, const std::wstring& uri) {
  const auto star = filter.find(L'*');
  return uri.compare(0, star, filter, 0, star) == 0 && (star != std::wstring::npos || uri == filter);
}

class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers) {
    recorded.answered = true;
    recorded.status = status;
    recorded.reason = reason ? reason : L"";
    recorded.headers = headers ? headers : L"";
    recorded.body = readAll(content);
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = recorded.status;
    return S_OK;
  }
  FakeResponse recorded;
};

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(std::wstring origin) : origin_(std::move(origin)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    if (!name || lstrcmpiW(name, L"Origin") != 0 || origin_.empty())
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return taskCopy(origin_, value);
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    *contains = name && lstrcmpiW(name, L"Origin") == 0 && !origin_.empty();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }

 private:
  std::wstring origin_;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri, FakeResourceRequest details = {})
      : uri_(std::move(uri)), details_(std::move(details)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return taskCopy(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return taskCopy(details_.method, method); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = details_.method == L"GET"
                   ? nullptr
                   : SHCreateMemStream(reinterpret_cast<const BYTE*>(details_.body.data()),
                                       static_cast<UINT>(details_.body.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = new RequestHeaders(details_.origin);
    return S_OK;
  }

 private:
  std::wstring uri_;
  FakeResourceRequest details_;
};

class ResourceDeferral final : public Object<ICoreWebView2Deferral> {
 public:
  explicit ResourceDeferral(std::shared_ptr<bool> completed) : completed_(std::move(completed)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    *completed_ = true;
    return S_OK;
  }

 private:
  std::shared_ptr<bool> completed_;
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(std::wstring uri, FakeResourceRequest details = {})
      : request_(
            ComPtr<ICoreWebView2WebResourceRequest>::adopt(new Request(std::move(uri), std::move(details)))) {
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred_ = true;
    *deferral = new ResourceDeferral(completed_);
    return S_OK;
  }
  // Final when the handler took no deferral, or once it completed it.
  [[nodiscard]] bool settled() const { return !deferred_ || *completed_; }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = request_.get();
    request_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    *response = response_.get();
    if (*response) (*response)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
    return S_OK;
  }
  [[nodiscard]] FakeResponse answer() const {
    return response_ ? static_cast<Response*>(response_.get())->recorded : FakeResponse{};
  }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  bool deferred_ = false;
  std::shared_ptr<bool> completed_ = std::make_shared<bool>(false);
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return taskCopy(source_, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override { return taskCopy(text_, text); }

 private:
  std::wstring source_;
  std::wstring text_;
};

class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return taskCopy(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  BOOL cancel_ = FALSE;

 private:
  std::wstring uri_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return taskCopy(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  BOOL handled_ = FALSE;

 private:
  std::wstring uri_;
};

class Deferral final : public Object<ICoreWebView2Deferral> {
 public:
  explicit Deferral(bool* completed) : completed_(completed) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    *completed_ = true;
    return S_OK;
  }

 private:
  bool* completed_;  // kept by the control for the whole run
};

// The arguments of an event the shell may answer later: final once their deferral completes,
// or at once when the handler took none.
template <class Interface>
class DeferrableArgs : public Object<Interface> {
 public:
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred_ = true;
    *deferral = new Deferral(completed_);
    return S_OK;
  }
  // Raises the event through `handlers` on `view`.
  template <class Handlers>
  void raise(const Handlers& handlers, ICoreWebView2* view) {
    for (const auto& handler : handlers) handler->Invoke(view, this);
    if (!deferred_) *completed_ = true;
  }

 protected:
  explicit DeferrableArgs(bool* completed) : completed_(completed) {}

 private:
  bool* completed_;  // kept by the control for the whole run
  bool deferred_ = false;
};

class DialogArgs final : public DeferrableArgs<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  DialogArgs(FakeDialogAnswer* answer, int kind, std::wstring message, std::wstring defaultText)
      : DeferrableArgs(&answer->completed),
        answer_(answer),
        kind_(kind),
        message_(std::move(message)),
        defaultText_(std::move(defaultText)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    return taskCopy(L"https://vorlane.localhost/index.html", uri);
  }
  HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) override {
    *kind = static_cast<ScriptDialogKind>(kind_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override { return taskCopy(message_, message); }
  HRESULT STDMETHODCALLTYPE Accept() override {
    answer_->accepted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) override { return taskCopy(defaultText_, text); }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* text) override {
    return taskCopy(answer_->resultText, text);
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) override {
    answer_->resultTextSet = true;
    answer_->resultText = text ? text : L"";
    return S_OK;
  }

 private:
  FakeDialogAnswer* answer_;
  int kind_;
  std::wstring message_;
  std::wstring defaultText_;
};

class MenuItem final : public Object<ICoreWebView2ContextMenuItem> {
 public:
  explicit MenuItem(FakeMenuItem item) : item_(std::move(item)) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) override { return taskCopy(item_.name, value); }
  HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* value) override { return taskCopy(L"&" + item_.name, value); }
  HRESULT STDMETHODCALLTYPE get_CommandId(INT32* value) override {
    *value = item_.commandId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR* value) override {
    return taskCopy(L"", value);
  }
  HRESULT STDMETHODCALLTYPE get_Icon(IStream** value) override {
    *value = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Kind(int* value) override {
    *value = 0;  // a command
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* value) override {
    *value = item_.enabled ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection** value) override {
    *value = nullptr;
    return S_OK;
  }

 private:
  FakeMenuItem item_;
};

class MenuItems final : public Object<ICoreWebView2ContextMenuItemCollection> {
 public:
  explicit MenuItems(const std::vector<FakeMenuItem>& items) {
    for (const auto& item : items) items_.push_back(ComPtr<MenuItem>::adopt(new MenuItem(item)));
  }
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** item) override {
    if (index >= items_.size()) return E_INVALIDARG;
    *item = items_[index].get();
    (*item)->AddRef();
    return S_OK;
  }

 private:
  std::vector<ComPtr<MenuItem>> items_;
};

class MenuTarget final : public Object<ICoreWebView2ContextMenuTarget> {
 public:
  MenuTarget(bool editable, bool selection) : editable_(editable), selection_(selection) {}
  HRESULT STDMETHODCALLTYPE get_Kind(int* value) override {
    *value = editable_ ? 1 : (selection_ ? 3 : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* value) override {
    *value = editable_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* value) override {
    return taskCopy(L"https://vorlane.localhost/index.html", value);
  }
  HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* value) override { return get_PageUri(value); }
  HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* value) override { return taskCopy(L"", value); }
  HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* value) override { return get_HasLinkUri(value); }
  HRESULT STDMETHODCALLTYPE get_LinkText(LPWSTR* value) override { return taskCopy(L"", value); }
  HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* value) override { return get_HasLinkUri(value); }
  HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* value) override { return taskCopy(L"", value); }
  HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* value) override {
    *value = selection_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* value) override {
    return taskCopy(selection_ ? L"延吉" : L"", value);
  }

 private:
  bool editable_;
  bool selection_;
};

class MenuArgs final : public DeferrableArgs<ICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  MenuArgs(FakeMenuAnswer* answer, bool editable, bool selection, POINT location,
           const std::vector<FakeMenuItem>& items)
      : DeferrableArgs(&answer->completed),
        answer_(answer),
        location_(location),
        target_(ComPtr<MenuTarget>::adopt(new MenuTarget(editable, selection))),
        items_(ComPtr<MenuItems>::adopt(new MenuItems(items))) {}
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) override {
    *value = items_.get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** value) override {
    *value = target_.get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Location(POINT* value) override {
    *value = location_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 value) override {
    answer_->selectedCommandId = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* value) override {
    *value = answer_->selectedCommandId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    answer_->handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    *value = answer_->handled ? TRUE : FALSE;
    return S_OK;
  }

 private:
  FakeMenuAnswer* answer_;
  POINT location_;
  ComPtr<MenuTarget> target_;
  ComPtr<MenuItems> items_;
};

class Settings final : public Object<ICoreWebView2Settings> {
 public:
#define VORLANE_FAKE_SETTING(name)                             \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    *value = theLog().settings[#name];                         \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    theLog().settings[#name] = value;                          \
    return S_OK;                                               \
  }
  VORLANE_FAKE_SETTING(IsScriptEnabled)
  VORLANE_FAKE_SETTING(IsWebMessageEnabled)
  VORLANE_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  VORLANE_FAKE_SETTING(IsStatusBarEnabled)
  VORLANE_FAKE_SETTING(AreDevToolsEnabled)
  VORLANE_FAKE_SETTING(AreDefaultContextMenusEnabled)
  VORLANE_FAKE_SETTING(AreHostObjectsAllowed)
  VORLANE_FAKE_SETTING(IsZoomControlEnabled)
  VORLANE_FAKE_SETTING(IsBuiltInErrorPageEnabled)
#undef VORLANE_FAKE_SETTING
};

class NavigationDoneArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(int kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override {
    *kind = static_cast<ProcessFailedKind>(kind_);
    return S_OK;
  }

 private:
  int kind_;
};

template <class HandlerInterface>
using Handlers = std::vector<ComPtr<HandlerInterface>>;

// Methods the shell never calls, one line each.
#define VORLANE_FAKE_UNUSED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

class View final : public Object<ICoreWebView2_11> {
 public:
  // A current runtime's view answers for every version of its interface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, ICoreWebView2::kIid)) {
      *out = static_cast<ICoreWebView2*>(this);
      AddRef();
      return S_OK;
    }
    return Object<ICoreWebView2_11>::QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                    EventToken*) override {
    dialogs.push_back(ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler,
                                                     EventToken*) override {
    menus.push_back(ComPtr<ICoreWebView2ContextMenuRequestedEventHandler>::retain(handler));
    return S_OK;
  }
  VORLANE_FAKE_UNUSED(RemoveWebResourceRequestedFilter, LPCWSTR, WebResourceContext)
  VORLANE_FAKE_UNUSED(add_WindowCloseRequested, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_WindowCloseRequested, EventToken)
  VORLANE_FAKE_UNUSED(add_WebResourceResponseReceived, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_WebResourceResponseReceived, EventToken)
  VORLANE_FAKE_UNUSED(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
  VORLANE_FAKE_UNUSED(add_DOMContentLoaded, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_DOMContentLoaded, EventToken)
  VORLANE_FAKE_UNUSED(get_CookieManager, IUnknown**)
  VORLANE_FAKE_UNUSED(get_Environment, ICoreWebView2Environment**)
  VORLANE_FAKE_UNUSED(TrySuspend, UnusedHandler*)
  VORLANE_FAKE_UNUSED(Resume)
  VORLANE_FAKE_UNUSED(get_IsSuspended, BOOL*)
  VORLANE_FAKE_UNUSED(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR, int)
  VORLANE_FAKE_UNUSED(ClearVirtualHostNameToFolderMapping, LPCWSTR)
  VORLANE_FAKE_UNUSED(add_FrameCreated, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_FrameCreated, EventToken)
  VORLANE_FAKE_UNUSED(add_DownloadStarting, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_DownloadStarting, EventToken)
  VORLANE_FAKE_UNUSED(add_ClientCertificateRequested, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_ClientCertificateRequested, EventToken)
  VORLANE_FAKE_UNUSED(OpenTaskManagerWindow)
  VORLANE_FAKE_UNUSED(PrintToPdf, LPCWSTR, IUnknown*, UnusedHandler*)
  VORLANE_FAKE_UNUSED(add_IsMutedChanged, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_IsMutedChanged, EventToken)
  VORLANE_FAKE_UNUSED(get_IsMuted, BOOL*)
  VORLANE_FAKE_UNUSED(put_IsMuted, BOOL)
  VORLANE_FAKE_UNUSED(add_IsDocumentPlayingAudioChanged, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_IsDocumentPlayingAudioChanged, EventToken)
  VORLANE_FAKE_UNUSED(get_IsDocumentPlayingAudio, BOOL*)
  VORLANE_FAKE_UNUSED(add_IsDefaultDownloadDialogOpenChanged, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_IsDefaultDownloadDialogOpenChanged, EventToken)
  VORLANE_FAKE_UNUSED(get_IsDefaultDownloadDialogOpen, BOOL*)
  VORLANE_FAKE_UNUSED(OpenDefaultDownloadDialog)
  VORLANE_FAKE_UNUSED(CloseDefaultDownloadDialog)
  VORLANE_FAKE_UNUSED(get_DefaultDownloadDialogCornerAlignment, int*)
  VORLANE_FAKE_UNUSED(put_DefaultDownloadDialogCornerAlignment, int)
  VORLANE_FAKE_UNUSED(get_DefaultDownloadDialogMargin, POINT*)
  VORLANE_FAKE_UNUSED(put_DefaultDownloadDialogMargin, POINT)
  VORLANE_FAKE_UNUSED(add_BasicAuthenticationRequested, UnusedHandler*, EventToken*)
  VORLANE_FAKE_UNUSED(remove_BasicAuthenticationRequested, EventToken)
  VORLANE_FAKE_UNUSED(CallDevToolsProtocolMethodForSession, LPCWSTR, LPCWSTR, LPCWSTR, UnusedHandler*)
  VORLANE_FAKE_UNUSED(remove_ContextMenuRequested, EventToken)

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    *settings = new Settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (failsNow(L"navigation")) return kFakeNavigationError;
    theLog().navigations.emplace_back(uri);
    noteEvent("navigate");
    // Our pages load at once: the page's files come from the shell's own handler.
    auto self = ComPtr<View>::retain(this);
    later([self] {
      auto args = ComPtr<NavigationDoneArgs>::adopt(new NavigationDoneArgs());
      const auto handlers = self->navigationDone;
      for (const auto& handler : handlers) handler->Invoke(self.get(), args.get());
    });
    scripted::pageLoaded();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventToken*) override {
    navigation.push_back(ComPtr<ICoreWebView2NavigationStartingEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                        EventToken*) override {
    frameNavigation.push_back(ComPtr<ICoreWebView2NavigationStartingEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    theLog().scripts.emplace_back(script);
    auto done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    const std::wstring id = std::to_wstring(theLog().scripts.size());
    later([done, id] { done->Invoke(S_OK, id.c_str()); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
    theLog().posted.emplace_back(message);
    scripted::answerPosted();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventToken*) override {
    messages.push_back(ComPtr<ICoreWebView2WebMessageReceivedEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventToken*) override {
    newWindow.push_back(ComPtr<ICoreWebView2NewWindowRequestedEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventToken*) override {
    resources.push_back(ComPtr<ICoreWebView2WebResourceRequestedEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext) override {
    theLog().filters.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventToken*) override {
    navigationDone.push_back(ComPtr<ICoreWebView2NavigationCompletedEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventToken*) override {
    processFailed.push_back(ComPtr<ICoreWebView2ProcessFailedEventHandler>::retain(handler));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
  // A page that is not hung answers every script with null, later, as the runtime does.
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    ++theLog().probes;
    if (pageHung || !handler) return S_OK;
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    later([done] {
      done->Invoke(S_OK, L"null");
      ++theLog().probesAnswered;
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, UnusedHandler*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, UnusedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken) override { return E_NOTIMPL; }

  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation;
  Handlers<ICoreWebView2NavigationStartingEventHandler> frameNavigation;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> messages;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resources;
  Handlers<ICoreWebView2ScriptDialogOpeningEventHandler> dialogs;
  Handlers<ICoreWebView2ContextMenuRequestedEventHandler> menus;
  Handlers<ICoreWebView2ProcessFailedEventHandler> processFailed;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigationDone;
};
#undef VORLANE_FAKE_UNUSED

class Controller final : public Object<ICoreWebView2Controller4> {
 public:
  Controller() : view(ComPtr<View>::adopt(new View())) {}
  // A current runtime's controller answers for every version of its interface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, ICoreWebView2Controller::kIid)) {
      *out = static_cast<ICoreWebView2Controller*>(this);
      AddRef();
      return S_OK;
    }
    return Object<ICoreWebView2Controller4>::QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    *value = theLog().settings["AllowExternalDrop"];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    theLog().settings["AllowExternalDrop"] = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    theLog().visible = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    theLog().bounds = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++theLog().controllersClosed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    *out = view.get();
    view->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(int) override {
    ++theLog().focusMoves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_GotFocus(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(UnusedHandler*, EventToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(UnusedHandler*, EventToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    if (++theLog().positionNotices == 1) noteEvent("position changed");
    return S_OK;
  }

  ComPtr<View> view;
};

Controller* theController = nullptr;

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    later([done] {
      if (failsNow(L"controller")) {
        done->Invoke(kFakeControllerError, nullptr);
        return;
      }
      auto controller = ComPtr<Controller>::adopt(new Controller());
      theController = controller.get();
      theController->AddRef();  // kept for the test's page side until the process ends
      done->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    *response = new Response(content, status, reason, headers);
    return S_OK;
  }
};

class Control final : public FakeRuntimeControl {
 public:
  [[nodiscard]] const FakeRuntimeLog& log() const override { return theLog(); }

  FakeResponse request(const std::wstring& uri) override {
    auto args = ComPtr<ResourceArgs>::adopt(new ResourceArgs(uri));
    if (!theController) return {};
    bool matched = false;
    for (const auto& filter : theLog().filters) matched = matched || filterMatches(filter, uri);
    if (!matched) return {};
    for (const auto& handler : theController->view->resources)
      handler->Invoke(theController->view.get(), args.get());
    return args->answer();
  }

  FakeResponse requestWith(const std::wstring& uri, const FakeResourceRequest& details) override {
    if (!theController) return {};
    bool matched = false;
    for (const auto& filter : theLog().filters) matched = matched || filterMatches(filter, uri);
    if (!matched) return {};
    auto args = ComPtr<ResourceArgs>::adopt(new ResourceArgs(uri, details));
    readLimit = details.readUpTo;
    for (const auto& handler : theController->view->resources)
      handler->Invoke(theController->view.get(), args.get());
    // A deferred answer comes from the shell's message loop, as with the real runtime.
    const auto until = GetTickCount64() + 60000;
    while (!args->settled() && GetTickCount64() < until) {
      MSG message;
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      }
    }
    readLimit = std::string::npos;
    return args->answer();
  }

  void postFromPage(const std::wstring& source, const std::wstring& message) override {
    if (!theController) return;
    auto args = ComPtr<MessageArgs>::adopt(new MessageArgs(source, message));
    for (const auto& handler : theController->view->messages)
      handler->Invoke(theController->view.get(), args.get());
  }

  bool navigate(const std::wstring& uri) override {
    if (!theController) return false;
    auto args = ComPtr<NavigationArgs>::adopt(new NavigationArgs(uri));
    for (const auto& handler : theController->view->navigation)
      handler->Invoke(theController->view.get(), args.get());
    return args->cancel_ == FALSE;
  }

  bool openWindow(const std::wstring& uri) override {
    if (!theController) return false;
    auto args = ComPtr<NewWindowArgs>::adopt(new NewWindowArgs(uri));
    for (const auto& handler : theController->view->newWindow)
      handler->Invoke(theController->view.get(), args.get());
    return args->handled_ != FALSE;
  }

  const FakeDialogAnswer* openScriptDialog(int kind, const std::wstring& message,
                                           const std::wstring& defaultText) override {
    auto* answer = dialogAnswers_.emplace_back(std::make_unique<FakeDialogAnswer>()).get();
    if (!theController) return answer;
    auto args = ComPtr<DialogArgs>::adopt(new DialogArgs(answer, kind, message, defaultText));
    args->raise(theController->view->dialogs, theController->view.get());
    return answer;
  }

  void failProcess(int kind) override {
    if (!theController) return;
    auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    const auto view = theController->view;  // the shell may start another while it hears this
    const auto handlers = view->processFailed;
    for (const auto& handler : handlers) handler->Invoke(view.get(), args.get());
  }

  void setPageHung(bool hung) override { pageHung = hung; }

  const FakeMenuAnswer* openContextMenu(bool editable, bool hasSelection, POINT location,
                                        const std::vector<FakeMenuItem>& items) override {
    auto* answer = menuAnswers_.emplace_back(std::make_unique<FakeMenuAnswer>()).get();
    if (!theController) return answer;
    auto args = ComPtr<MenuArgs>::adopt(new MenuArgs(answer, editable, hasSelection, location, items));
    args->raise(theController->view->menus, theController->view.get());
    return answer;
  }

 private:
  // Kept for the whole run: the shell may complete a deferral after the test has looked.
  std::vector<std::unique_ptr<FakeDialogAnswer>> dialogAnswers_;
  std::vector<std::unique_ptr<FakeMenuAnswer>> menuAnswers_;
};

Control& control() {
  static Control theControl;
  return theControl;
}

// With VORLANE_FAKE_PAGE_LOG naming a file, the runtime plays a page by itself once it has loaded
// (no test is in the process to do it): it gives the window its texts and its theme as the page
// does at start, asks a confirm, and writes every answer to that file.
namespace scripted {

constexpr wchar_t kSource[] = L"https://vorlane.localhost/index.html";
const wchar_t* const kStartCalls[] = {
    LR"(1 {"command":"window_dialog_labels","args":{"accept":"확인","cancel":"취소"}})",
    LR"(2 {"command":"window_theme","args":{"theme":"dark"}})",
    LR"(3 {"command":"window_edit_menu_labels","args":{"cut":"잘라내기","copy":"복사","paste":"붙여넣기",)"
    LR"("selectAll":"모두 선택"}})",
};
const FakeDialogAnswer* confirm = nullptr;
int focusMovesBefore = 0;

std::wstring logPath() { return environmentText(L"VORLANE_FAKE_PAGE_LOG"); }

void writeLog() {
  std::wstring text;
  for (const auto& posted : theLog().posted) text += posted + L"\n";
  text += confirm->accepted ? L"confirm accepted\n" : L"confirm cancelled\n";
  text +=
      theLog().focusMoves > focusMovesBefore ? L"keyboard back to the page\n" : L"keyboard not given back\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  const HANDLE file = CreateFileW(logPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

void pageLoaded() {
  if (logPath().empty() || theLog().navigations.size() != 1) return;
  later([] {
    for (const wchar_t* call : kStartCalls) control().postFromPage(kSource, call);
  });
}

void answerPosted() {
  if (logPath().empty() || confirm != nullptr || theLog().posted.size() != std::size(kStartCalls)) return;
  later([] {
    focusMovesBefore = theLog().focusMoves;
    confirm = control().openScriptDialog(1, L"이 주소를 삭제할까요?", L"");
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
      if (!confirm->completed) return;
      KillTimer(nullptr, id);
      writeLog();
    });
  });
}

}  // namespace scripted

}  // namespace
}  // namespace vorlane::testing

extern "C" __declspec(dllexport) vorlane::testing::FakeRuntimeControl* vorlaneFakeRuntime() {
  return &vorlane::testing::control();
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL, int runtimeType, LPCWSTR userDataFolder, wv2::ICoreWebView2EnvironmentOptions* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace vorlane::testing;
  if ((runtimeType != 0 && runtimeType != 1) || !handler || !options) return E_INVALIDARG;
  theLog().runtimeTypes.push_back(runtimeType);
  noteEvent("environment asked for");
  if (failsNow(L"environment-call")) return kFakeEnvironmentCallError;
  theLog().userDataFolder = userDataFolder ? userDataFolder : L"";
  wv2::TaskString target;
  if (FAILED(options->get_TargetCompatibleBrowserVersion(target.put())) || target.value().empty())
    return E_INVALIDARG;
  theLog().targetVersion = target.value();
  auto done = wv2::ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
  later([done] {
    if (failsNow(L"environment")) {
      done->Invoke(kFakeEnvironmentError, nullptr);
      return;
    }
    auto environment = wv2::ComPtr<Environment>::adopt(new Environment());
    done->Invoke(S_OK, environment.get());
  });
  return S_OK;
}
