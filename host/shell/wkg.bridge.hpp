#pragma once

#include <webkit/webkit.h>

#include <string>

#include "core/bridge_answer.hpp"
#include "core/dispatcher.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {

// The reply text, shared with every web view.
using ::vorlane::answerText;
using ::vorlane::kTextAnswerMark;
// The reply as the JavaScript string handed to the page.
[[nodiscard]] GObjectPtr<JSCValue> answerValue(JSCContext* context, const std::string& answer);

// The script message handler behind window.__VORLANE_HOST__.invoke. Answers arrive from
// any thread and are carried to the UI thread; an answer for a view that has gone is dropped.
class Bridge {
 public:
  static constexpr const char* kHandlerName = "vorlane";

  Bridge(WebKitUserContentManager* manager, WebKitWebView* view, Dispatcher dispatcher);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

 private:
  static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);

  GObjectPtr<WebKitUserContentManager> manager_;
  WebKitWebView* view_;  // owns us indirectly; never outlived
  Dispatcher dispatcher_;
  SignalConnection connection_;
  // The caller's origin, worked out again only when the view's address changes.
  std::string callerUri_;
  std::string callerOrigin_;
};

}  // namespace vorlane::shell
