/*
 * Runs the page inside the parent window: starts the runtime, answers the page's requests from the
 * asset table and carries its calls to the dispatcher. Start-up is a chain of callbacks,
 * startRuntime() to onEnvironment() to onController(), which configures the view before
 * addScripts() registers the host scripts and then navigates. The runtime's callbacks hold self_
 * weakly, so they do nothing once the WebView is destroyed. Replies take another route, through
 * replyTarget_ on the UI thread. A start-up step that fails ends in fail(), though environment
 * creation gets one more try first.
 */
#include "win.web_view.hpp"

#include <shlwapi.h>

#include <array>
#include <string_view>

#include "core/bridge_answer.hpp"
#include "core/origin.hpp"
#include "core/permissions.hpp"
#include "core/win.ui_thread.hpp"
#include "embedded.hpp"
#include "win.body_paths.hpp"
#include "win.shell_log.hpp"
#include "win.text.hpp"

namespace vorlane::shell {
namespace {

using wv2::ComPtr;
using wv2::Handler;

std::wstring responseHeaders(const Asset& asset, const HostContext& host) {
  std::string headers = "Content-Type: " + asset.contentType + "\r\nX-Content-Type-Options: nosniff";
  // Only documents carry the policy. The prefix test also matches a type with parameters, such as
  // "text/html; charset=utf-8".
  if (asset.contentType.rfind("text/html", 0) == 0) {
    headers += "\r\nContent-Security-Policy: " + host.contentSecurityPolicy;
  }
  return toWide(headers);
}

ComPtr<IStream> memoryStream(const std::string& bytes) {
  // SHCreateMemStream copies the bytes, so the asset may go while the runtime still reads the
  // stream. The reference it returns is already ours, hence adopt and not retain.
  return ComPtr<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
}

// The three host scripts, bridge first: the other two reach the host through it.
std::array<std::string_view, 3> hostScripts() {
  return {embedded::bridgeScript(), embedded::linkInterceptorScript(), embedded::dragRegionScript()};
}

}  // namespace

std::string requestPath(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return "/";
  const auto pathStart = url.find_first_of("/?#", schemeEnd + 3);
  if (pathStart == std::string_view::npos || url[pathStart] != '/') return "/";
  const auto pathEnd = url.find_first_of("?#", pathStart);
  // Without a query or fragment pathEnd is npos, and the oversized count makes substr run to the
  // end of the URL.
  return std::string(url.substr(pathStart, pathEnd - pathStart));
}

std::unique_ptr<WebView> WebView::start(HWND parent, const RuntimeInstall& runtime,
                                        const WebViewOptions& options, WebViewEvents events) {
  // The constructor is private, so make_unique cannot reach it. The runtime is started only once
  // the object is complete, because a failure can call back at once.
  std::unique_ptr<WebView> web(new WebView(parent, runtime, options, std::move(events)));
  web->startRuntime();
  return web;
}

// `options.host` must be set, and the context must outlive this object, which keeps a reference to
// it. `commands` may be null and is tested before it is used here. The options and the runtime's
// details are copied, since a restart needs them again.
WebView::WebView(HWND parent, const RuntimeInstall& runtime, const WebViewOptions& options,
                 WebViewEvents events)
    : parent_(parent),
      host_(*options.host),
      commands_(options.commands),
      runtime_(runtime),
      options_(options),
      dispatcher_(DispatcherOptions{
          .appOrigin = options.host->appOrigin,
          .windowLabel = std::string(options.host->window.label),
          .permissions = options.host->permissions,
          .commands = options.commands,
          .windowCommands = options.windowCommands,
      }),
      events_(std::move(events)),
      replyTarget_(std::make_shared<ComPtr<wv2::ICoreWebView2>>()),
      self_(std::make_shared<WebView*>(this)) {
  if (commands_ && commands_->bodyPaths()) commands_->bodyPaths()->startServing();
}

// Used for the first start, for the one retry and by restartRuntime(). A failure arrives either at
// once from startEnvironment() or later in onEnvironment(); both paths share retried_, so one
// start makes at most two attempts.
void WebView::startRuntime() {
  // The clock runs on through a retry, so the logged times include the failed attempt.
  if (!retried_) sinceStart_ = log::Stopwatch();
  std::weak_ptr<WebView*> self = self_;
  auto done = Handler<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                      wv2::ICoreWebView2Environment*>::make([self](HRESULT result,
                                                                   wv2::ICoreWebView2Environment* env) {
    const auto alive = self.lock();
    return alive ? (*alive)->onEnvironment(result, env) : S_OK;
  });
  const auto failed = startEnvironment(runtime_, options_.dataDir, done);
  if (!failed) return;
  if (failed->step == StartStep::environmentCall && !retried_) {
    // The runtime's own loader tries a second time too: a runtime busy updating can refuse once.
    retried_ = true;
    log::warning("web view: environment creation failed (" + hresultText(failed->code) + "), trying again");
    return startRuntime();
  }
  fail(failed->step, failed->code);
}

// The order matters: with self_ gone first, a callback that still arrives, even during Close(),
// finds nothing to lock. Emptying the pointer that replyTarget_ shares then drops replies that are
// already posted.
WebView::~WebView() {
  self_.reset();
  replyTarget_->reset();
  if (controller_) controller_->Close();
}

// Logs and tells the window, but changes no state: loaded_ is still false when start-up ends here.
void WebView::fail(StartStep step, HRESULT code) {
  log::error("web view: " + std::string(stepName(step)) + " failed (" + hresultText(code) + ")");
  if (events_.startFailed) events_.startFailed(StartFailure{step, code});
}

void WebView::resize(RECT bounds) {
  // A size can arrive before the controller exists, at the first start or during a restart. The
  // last one is kept, and onController() applies it.
  bounds_ = bounds;
  if (controller_) controller_->put_Bounds(bounds);
}

void WebView::parentMoved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

// Has no effect before the controller exists; onController() makes up for it if the parent has the
// keyboard by then.
void WebView::focus() {
  constexpr int kProgrammatic = 0;  // COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
  if (controller_) controller_->MoveFocus(kProgrammatic);
}

HRESULT WebView::onEnvironment(HRESULT result, wv2::ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    // A success code without an object would be logged as if nothing had failed, so E_POINTER
    // stands in for it.
    const HRESULT code = FAILED(result) ? result : E_POINTER;
    if (!retried_) {
      retried_ = true;
      log::warning("web view: the environment did not start (" + hresultText(code) + "), trying again");
      startRuntime();
    } else {
      fail(StartStep::environment, code);
    }
    return S_OK;
  }
  log::info("start: WebView2 environment ready in " + std::to_string(sinceStart_.ms()) + " ms");
  // The callback only lends the pointer; a reference of our own keeps the environment alive after
  // it returns.
  environment_ = ComPtr<wv2::ICoreWebView2Environment>::retain(environment);
  std::weak_ptr<WebView*> self = self_;
  auto done =
      Handler<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
              wv2::ICoreWebView2Controller*>::make([self](HRESULT hr, wv2::ICoreWebView2Controller* c) {
        const auto alive = self.lock();
        return alive ? (*alive)->onController(hr, c) : S_OK;
      });
  // This catches only a refusal of the call itself; a controller that fails later is reported by
  // onController(). Neither is retried.
  if (const HRESULT asked = environment_->CreateCoreWebView2Controller(parent_, done.get()); FAILED(asked))
    fail(StartStep::controller, asked);
  return S_OK;
}

HRESULT WebView::onController(HRESULT result, wv2::ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    fail(StartStep::controller, FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  controller_ = ComPtr<wv2::ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller_->get_CoreWebView2(view_.put()); FAILED(got) || !view_) {
    fail(StartStep::controller, FAILED(got) ? got : E_POINTER);
    return S_OK;
  }
  log::info("start: WebView2 controller ready in " + std::to_string(sinceStart_.ms()) + " ms");
  *replyTarget_ = view_;
  // Files dropped on the window stay with the shell: the page has no drop targets.
  if (const auto dropControl = controller_.query<wv2::ICoreWebView2Controller4>()) {
    dropControl->put_AllowExternalDrop(FALSE);
  }
  // Handlers and the request filter must be in place before addScripts(), whose last step
  // navigates. Otherwise the page's first requests would go out with no serve() to answer them.
  configure();
  if (bounds_) controller_->put_Bounds(*bounds_);
  controller_->put_IsVisible(TRUE);
  if (GetFocus() == parent_) focus();  // the window took the keyboard before the page was there
  addScripts(0);
  return S_OK;
}

void WebView::configure() {
  // The right-click event needs a runtime from 2022 on; without it there is no menu at all, since
  // the runtime's own offers reload, save and print.
  const auto menuView = view_.query<wv2::ICoreWebView2_11>();
  ComPtr<wv2::ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    // With its own dialogs off, the runtime raises ScriptDialogOpening instead, and
    // onScriptDialog() takes over.
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(options_.devTools ? TRUE : FALSE);
    // The menu stays enabled only where onContextMenu() can be registered below to handle it.
    settings->put_AreDefaultContextMenusEnabled(menuView ? TRUE : FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
  }

  std::weak_ptr<WebView*> self = self_;
  // Makes an event handler from a member function: it locks self, passes on just the arguments,
  // and answers S_OK when the WebView or the arguments are gone.
  auto forward = [self](auto member) {
    return [self, member](wv2::ICoreWebView2*, auto* args) -> HRESULT {
      const auto alive = self.lock();
      return alive && args ? ((*alive)->*member)(args) : S_OK;
    };
  };
  // A token serves only to remove a handler. None is removed here, so one variable takes them all
  // and each registration overwrites the last.
  wv2::EventToken token{};
  view_->add_ScriptDialogOpening(
      Handler<wv2::ICoreWebView2ScriptDialogOpeningEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2ScriptDialogOpeningEventArgs*>::make(forward(&WebView::onScriptDialog))
          .get(),
      &token);
  if (menuView) {
    menuView->add_ContextMenuRequested(
        Handler<wv2::ICoreWebView2ContextMenuRequestedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2ContextMenuRequestedEventArgs*>::make(forward(&WebView::onContextMenu))
            .get(),
        &token);
  }
  // The runtime raises WebResourceRequested only for addresses that match a filter; this one
  // covers everything under the page's origin, whatever the kind of resource.
  const std::wstring filter = toWide(host_.appOrigin + "/*");
  view_->AddWebResourceRequestedFilter(filter.c_str(), wv2::kWebResourceContextAll);
  view_->add_WebResourceRequested(
      Handler<wv2::ICoreWebView2WebResourceRequestedEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2WebResourceRequestedEventArgs*>::make(forward(&WebView::serve))
          .get(),
      &token);
  view_->add_WebMessageReceived(
      Handler<wv2::ICoreWebView2WebMessageReceivedEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2WebMessageReceivedEventArgs*>::make(forward(&WebView::onMessage))
          .get(),
      &token);
  // One handler for both events, so a frame is held to the same navigation policy as the page
  // itself.
  const auto navigation =
      Handler<wv2::ICoreWebView2NavigationStartingEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2NavigationStartingEventArgs*>::make(forward(&WebView::onNavigation));
  view_->add_NavigationStarting(navigation.get(), &token);
  view_->add_FrameNavigationStarting(navigation.get(), &token);
  view_->add_NewWindowRequested(
      Handler<wv2::ICoreWebView2NewWindowRequestedEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2NewWindowRequestedEventArgs*>::make(forward(&WebView::onNewWindow))
          .get(),
      &token);
  view_->add_NavigationCompleted(
      Handler<wv2::ICoreWebView2NavigationCompletedEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2NavigationCompletedEventArgs*>::make(forward(&WebView::onPageLoaded))
          .get(),
      &token);
  view_->add_ProcessFailed(
      Handler<wv2::ICoreWebView2ProcessFailedEventHandler, wv2::ICoreWebView2*,
              wv2::ICoreWebView2ProcessFailedEventArgs*>::make(forward(&WebView::onProcessFailed))
          .get(),
      &token);
}

// One after the other, each once the runtime has taken the one before, so they run in this
// order in every document; the page loads after the last.
void WebView::addScripts(std::size_t next) {
  const auto scripts = hostScripts();
  // With three scripts, the calls for 0, 1 and 2 each register one, and the call for 3 navigates.
  if (next == scripts.size()) {
    const std::wstring start = toWide(host_.startUrl);
    if (const HRESULT navigated = view_->Navigate(start.c_str()); FAILED(navigated)) {
      fail(StartStep::navigation, navigated);
      return;
    }
    log::info("start: first navigation started in " + std::to_string(sinceStart_.ms()) + " ms");
    // Says that the navigation has begun, not that the page is there; onPageLoaded() records that
    // in pageShown_.
    loaded_ = true;
    return;
  }
  std::weak_ptr<WebView*> self = self_;
  auto done =
      Handler<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>::make(
          [self, next](HRESULT result, LPCWSTR) {
            const auto alive = self.lock();
            if (!alive) return S_OK;
            if (FAILED(result)) {
              (*alive)->fail(StartStep::hostScripts, result);
              return S_OK;
            }
            (*alive)->addScripts(next + 1);
            return S_OK;
          });
  const std::wstring source = toWide(scripts[next]);
  // A refused call is reported here, a failed registration in the callback above. Either way the
  // chain stops and the page is not loaded without its scripts.
  if (const HRESULT added = view_->AddScriptToExecuteOnDocumentCreated(source.c_str(), done.get());
      FAILED(added)) {
    fail(StartStep::hostScripts, added);
  }
}

// Sorts a request three ways: body paths go to serveBodyPath(), another origin or an unknown asset
// gets a 404, and the rest comes from the asset table. Returning without setting a response leaves
// the request to the runtime, which handles it as an ordinary network request.
HRESULT WebView::serve(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  wv2::TaskString uri;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put())))
    return S_OK;
  const std::string url = toUtf8(uri.value());

  ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
  if (const auto path = requestPath(url);
      originOf(url) == host_.appOrigin && path.starts_with(kBodyPathPrefix)) {
    serveBodyPath(environment_.get(), args, request.get(), path, host_.appOrigin,
                  commands_ ? commands_->bodyPaths() : nullptr);
    return S_OK;
  }
  if (originOf(url) != host_.appOrigin) {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
  } else if (auto asset = host_.assets.serve(requestPath(url)); !asset) {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
  } else {
    // The lookup used the path alone, so "/assets/x.js?v=1" is answered with the asset for
    // "/assets/x.js".
    const auto stream = memoryStream(asset.value().bytes);
    const auto headers = responseHeaders(asset.value(), host_);
    environment_->CreateWebResourceResponse(stream.get(), 200, L"OK", headers.c_str(), response.put());
  }
  if (response) args->put_Response(response.get());
  return S_OK;
}

// A call is a decimal id, a space and the request. The reply starts with the same id and a space,
// so answers may come back in a different order from the calls.
HRESULT WebView::onMessage(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
  wv2::TaskString source;
  wv2::TaskString text;
  // TryGetWebMessageAsString fails when the page posted something other than a string; such a
  // message is ignored.
  if (FAILED(args->get_Source(source.put())) || FAILED(args->TryGetWebMessageAsString(text.put())))
    return S_OK;
  // Only the page's own documents are answered: nothing goes back to another origin.
  const std::string caller = originOf(toUtf8(source.value()));
  if (caller != host_.appOrigin) return S_OK;

  const std::string message = toUtf8(text.value());
  const auto space = message.find(' ');
  // The first character that is no digit must be the first space. "12 x" has both at 2 and passes;
  // "1a x" has them at 1 and 2 and is dropped, as is a text with a leading space or none.
  if (space == 0 || space == std::string::npos || message.find_first_not_of("0123456789") != space) {
    return S_OK;  // not a call the bridge script made
  }
  // The callback may run after this method has returned, so it owns a copy of the id and holds the
  // reply target weakly, without touching this object.
  std::weak_ptr<ComPtr<wv2::ICoreWebView2>> target = replyTarget_;
  std::string id = message.substr(0, space);
  dispatcher_.dispatch(caller, std::string_view(message).substr(space + 1),
                       [target, id](Result<Json> result) {
                         auto reply = toWide(id + ' ' + answerText(std::move(result)));
                         // WebView2 objects may be called only on the thread that created them,
                         // while a command may answer from another. The view is looked up when the
                         // posted call runs, not when the answer is made.
                         win::postToUiThread([target, reply = std::move(reply)] {
                           const auto view = target.lock();
                           if (view && *view) (*view)->PostWebMessageAsString(reply.c_str());
                         });
                       });
  return S_OK;
}

HRESULT WebView::onNavigation(wv2::ICoreWebView2NavigationStartingEventArgs* args) {
  wv2::TaskString uri;
  // An address that cannot be read is refused like a foreign one.
  if (FAILED(args->get_Uri(uri.put())) || !navigationAllowed(toUtf8(uri.value()), host_.appOrigin)) {
    // Leaving the page's origin is refused; opening links outside is the link interceptor's job.
    args->put_Cancel(TRUE);
  }
  return S_OK;
}

// The request is marked as handled before anything can return early, so even one whose address
// cannot be read opens no window.
HRESULT WebView::onNewWindow(wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);  // one window only
  wv2::TaskString uri;
  if (FAILED(args->get_Uri(uri.put()))) return S_OK;
  const std::string url = toUtf8(uri.value());
  const CommandHandler* open = commands_ ? commands_->find("opener_open_url") : nullptr;
  // This calls the command directly and not through dispatcher_, so the URL is checked against the
  // opener's rule here. The page is not waiting for an answer, and the result is dropped.
  if (open && PermissionSet::allowsOpenerUrl(url)) (*open)(Json{{"url", url}}, [](Result<Json>) {});
  return S_OK;
}

}  // namespace vorlane::shell
