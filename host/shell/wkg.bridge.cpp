/*
 * Takes a message the page posts, passes it to the dispatcher with the caller's origin and returns
 * the answer to the page's promise. onMessage wraps WebKit's reply in a ReplyTarget held by a
 * ReplySlot, which the dispatcher's callback shares. The first answer takes the target out of the
 * slot, and post carries both to the main context, where deliver hands the value to WebKit.
 */
#include "wkg.bridge.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/origin.hpp"

namespace vorlane::shell {
namespace {

// Where an answer goes. Created and destroyed on the UI thread only.
class ReplyTarget {
 public:
  // The handler can return before the answer comes, so the reply and the context are kept by
  // reference; the view is held weakly, so a pending answer does not keep it alive.
  ReplyTarget(WebKitScriptMessageReply* reply, WebKitWebView* view, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {
    g_weak_ref_init(&view_, view);
  }
  ~ReplyTarget() {
    g_weak_ref_clear(&view_);
    webkit_script_message_reply_unref(reply_);
  }
  // GLib tracks a GWeakRef by its address, so this object must not be copied or moved.
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;

  void deliver(const std::string& answer) {
    auto view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
    if (!view) return;  // the page's promise went with its view
    auto value = answerValue(context_.get(), answer);
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  GWeakRef view_{};
};

struct Delivery {
  std::unique_ptr<ReplyTarget> target;
  std::string answer;
};

}  // namespace

GObjectPtr<JSCValue> answerValue(JSCContext* context, const std::string& answer) {
  // Sized, so the text is not measured again; the bytes are only read during the call.
  GBytes* bytes = g_bytes_new_static(answer.data(), answer.size());
  auto value = adopt(jsc_value_new_string_from_bytes(context, bytes));
  g_bytes_unref(bytes);
  return value;
}

namespace {

// Runs on the UI thread, right away when already there.
void post(std::unique_ptr<ReplyTarget> target, std::string answer) {
  // The destroy notify deletes the delivery on the main context too, which keeps the target's
  // destructor on the UI thread.
  auto* delivery = new Delivery{std::move(target), std::move(answer)};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        d->target->deliver(d->answer);
        return G_SOURCE_REMOVE;
      },
      delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

// Shared by the copies of one Reply; hands the target over exactly once.
class ReplySlot {
 public:
  explicit ReplySlot(std::unique_ptr<ReplyTarget> target) : target_(target.release()) {}
  // When the last copy of the callback goes without an answer, the page gets an error instead of a
  // promise that stays pending.
  ~ReplySlot() {
    if (auto* left = target_.exchange(nullptr)) {
      post(std::unique_ptr<ReplyTarget>(left), answerText(makeError(ErrorKind::platform, "no answer")));
    }
  }
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  void answer(Result<Json> result) {
    // Whoever swaps the pointer out first owns the target; a second answer, or the destructor
    // after an answer, finds null and does nothing.
    if (auto* target = target_.exchange(nullptr))
      post(std::unique_ptr<ReplyTarget>(target), answerText(std::move(result)));
  }

 private:
  std::atomic<ReplyTarget*> target_;
};

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager, WebKitWebView* view, Dispatcher dispatcher)
    : manager_(retain(manager)), view_(view), dispatcher_(std::move(dispatcher)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  // The detail after the two colons must spell kHandlerName, or messages would not reach
  // onMessage.
  connection_ =
      SignalConnection(manager, "script-message-with-reply-received::vorlane", G_CALLBACK(onMessage), this);
}

Bridge::~Bridge() {
  connection_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), kHandlerName, nullptr);
}

gboolean Bridge::onMessage(WebKitUserContentManager* /*manager*/, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<Bridge*>(self);
  const char* uri = webkit_web_view_get_uri(bridge->view_);
  const std::string_view current = uri ? uri : "";
  if (current != bridge->callerUri_) {
    bridge->callerUri_ = current;
    bridge->callerOrigin_ = originOf(current);
  }
  const std::string& caller = bridge->callerOrigin_;

  // Read in place: the dispatcher parses it before it returns.
  const GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  // A message that is not a string goes on as an empty one, so it is still answered by way of the
  // dispatcher.
  const std::string_view message = text ? std::string_view(text.get()) : std::string_view();

  auto slot = std::make_shared<ReplySlot>(
      std::make_unique<ReplyTarget>(reply, bridge->view_, jsc_value_get_context(value)));
  bridge->dispatcher_.dispatch(caller, message,
                               [slot](Result<Json> result) { slot->answer(std::move(result)); });
  // TRUE tells WebKit the reply is taken care of, even when it comes after this returns.
  return TRUE;
}

}  // namespace vorlane::shell
