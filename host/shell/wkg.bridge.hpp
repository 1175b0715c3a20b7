#pragma once

#include <webkit/webkit.h>

#include "core/dispatcher.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {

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
};

}  // namespace vorlane::shell
