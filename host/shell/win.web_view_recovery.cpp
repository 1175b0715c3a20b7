// The runtime's processes failing under a running page, and what brings the page back: a new
// render process by loading the page again, a new browser process by starting the runtime again
// in the same window. Three failures within a minute and we stop and ask.
#include <chrono>
#include <memory>
#include <string>

#include "core/win.ui_thread.hpp"
#include "win.no_runtime.hpp"
#include "win.shell_log.hpp"
#include "win.text.hpp"
#include "win.web_view.hpp"

namespace vorlane::shell {
namespace {

using wv2::ComPtr;
using wv2::Handler;

constexpr auto kFailureWindow = std::chrono::minutes(1);
constexpr std::size_t kFailuresAllowed = 3;

std::string kindName(wv2::ProcessFailedKind kind) {
  switch (kind) {
    case wv2::kBrowserProcessExited:
      return "browser process exited";
    case wv2::kRenderProcessExited:
      return "render process exited";
    case wv2::kRenderProcessUnresponsive:
      return "render process unresponsive";
    case wv2::kFrameRenderProcessExited:
      return "a frame's render process exited";
    case wv2::kUtilityProcessExited:
      return "utility process exited";
    case wv2::kSandboxHelperProcessExited:
      return "sandbox helper process exited";
    case wv2::kGpuProcessExited:
      return "GPU process exited";
    case wv2::kPpapiPluginProcessExited:
    case wv2::kPpapiBrokerProcessExited:
      return "plugin process exited";
    case wv2::kUnknownProcessExited:
      break;
  }
  return "process of kind " + std::to_string(static_cast<int>(kind)) + " exited";
}

}  // namespace

bool FailureBudget::allows(std::chrono::steady_clock::time_point now) {
  while (!failures_.empty() && now - failures_.front() >= kFailureWindow) failures_.pop_front();
  failures_.push_back(now);
  return failures_.size() < kFailuresAllowed;
}

HRESULT WebView::onProcessFailed(wv2::ICoreWebView2ProcessFailedEventArgs* args) {
  auto kind = wv2::kUnknownProcessExited;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  switch (kind) {
    case wv2::kBrowserProcessExited:
      log::error("web view: " + kindName(kind) + "; starting the runtime again");
      recover(Recovery::restartRuntime);
      break;
    case wv2::kRenderProcessExited:
      log::error("web view: " + kindName(kind) + "; loading the page again");
      recover(Recovery::reload);
      break;
    case wv2::kRenderProcessUnresponsive:
      log::warning("web view: " + kindName(kind) + "; waiting for it to answer");
      watchUnresponsive();
      break;
    default:
      // The runtime starts these again by itself; the page goes on.
      log::warning("web view: " + kindName(kind));
      break;
  }
  return S_OK;
}

HRESULT WebView::onPageLoaded(wv2::ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  int status = 0;
  args->get_IsSuccess(&success);
  if (!success) {
    args->get_WebErrorStatus(&status);
    log::warning("web view: a page load failed (web error status " + std::to_string(status) + ")");
    return S_OK;
  }
  if (!pageShown_) {
    pageShown_ = true;
    log::info("start: first page load done " + std::to_string(sinceStart_.ms()) +
              " ms after the runtime started");
  }
  return S_OK;
}

// Not inside the runtime's event: closing its controller there pulls the ground from under it.
void WebView::recover(Recovery recovery) {
  if (recovering_) return;  // one failure can be reported more than once
  recovering_ = true;
  std::weak_ptr<WebView*> self = self_;
  const bool posted = win::postToUiThread([self, recovery] {
    auto alive = self.lock();
    if (!alive) return;
    WebView& web = **alive;
    alive.reset();  // so that the window may go while the dialog is up
    if (web.failures_.allows(std::chrono::steady_clock::now())) {
      web.recovering_ = false;
      return recovery == Recovery::reload ? web.reloadPage() : web.restartRuntime();
    }
    log::error("web view: the page failed three times within a minute; asking the user");
    const bool tryAgain = showHostNotice(
        web.parent_, keepsFailingNotice(hostLanguage(web.dialogLabels_), log::file()), web.theme_);
    if (self.expired()) return;  // the window went while we asked
    web.recovering_ = false;
    if (!tryAgain) {
      log::info("web view: the user chose to quit");
      if (web.events_.quit) web.events_.quit();
      return;
    }
    log::info("web view: the user chose to try again");
    web.failures_.reset();
    // A browser process that has gone takes its page with it; otherwise the page is enough.
    return recovery == Recovery::reload ? web.reloadPage() : web.restartRuntime();
  });
  if (!posted) recovering_ = false;
}

// Asks the page for a trivial answer; one that has not come by the end of the grace period
// means the page is stuck, and it is loaded again. An answer ends the watch at once.
void WebView::watchUnresponsive() {
  if (probing_ || !view_) return;
  probing_ = true;
  auto answered = std::make_shared<bool>(false);
  std::weak_ptr<WebView*> self = self_;
  const auto probe = Handler<wv2::ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>::make(
      [self, answered](HRESULT result, LPCWSTR) {
        if (FAILED(result) || *answered) return S_OK;
        *answered = true;
        if (const auto alive = self.lock()) {
          (*alive)->probing_ = false;
          log::info("web view: the page answers again");
        }
        return S_OK;
      });
  view_->ExecuteScript(L"0", probe.get());
  const bool timed = win::postToUiThreadAfter(options_.unresponsiveGrace, [self, answered] {
    const auto alive = self.lock();
    if (!alive || *answered) return;
    *answered = true;  // a late answer changes nothing now
    WebView& web = **alive;
    web.probing_ = false;
    log::error("web view: the page did not answer within " +
               std::to_string(web.options_.unresponsiveGrace.count()) + " ms; loading it again");
    web.recover(Recovery::reload);
  });
  if (!timed) probing_ = false;
}

void WebView::reloadPage() {
  if (!view_) return restartRuntime();
  const std::wstring start = toWide(host_.startUrl);
  if (const HRESULT navigated = view_->Navigate(start.c_str()); FAILED(navigated)) {
    log::error("web view: loading the page again failed (" + hresultText(navigated) +
               "); starting the runtime again");
    return restartRuntime();
  }
  log::info("web view: page loaded again");
}

void WebView::restartRuntime() {
  replyTarget_->reset();
  view_.reset();
  if (controller_) controller_->Close();
  controller_.reset();
  environment_.reset();
  loaded_ = false;
  pageShown_ = false;
  retried_ = false;
  probing_ = false;
  log::info("web view: starting the runtime again in the same window");
  startRuntime();
}

}  // namespace vorlane::shell
