/*
 * Keeps one secret per service and account pair in the desktop keyring through libsecret's
 * asynchronous calls. Save, load and clear each allocate a Call holding the caller's callback and
 * hand it to libsecret as user data; the matching static finish function takes it back, answers
 * and frees it. A timer inside the Call races the store, and the first to answer uses up the
 * callback. Finish functions work on the Call alone, so an entry may be destroyed while its
 * request is in flight. Timer and finish functions run from the GLib main loop, which has to be
 * running for an answer to come.
 */
#include <libsecret/secret.h>

#include <string>

#include "credential_store.hpp"
#include "glib_handles.hpp"

namespace vorlane::services {
namespace {

const SecretSchema* schema() {
  // Static, because libsecret gets a pointer to it for calls that outlast the caller. With
  // SECRET_SCHEMA_NONE the schema name takes part in matching, so changing the name or an
  // attribute would hide secrets already stored. The null attribute name ends the list.
  static const SecretSchema kSchema = {"com.vorlane.desktop.Credential",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// unique_ptr skips the deleter for null, so a lookup that found nothing needs no special case.
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

Error storeError(const GErrorOut& error) { return makeError(ErrorKind::platform, error.message()); }

// One call in flight: answered by the store or by the time limit, whichever
// comes first. Owned by the store's callback, which always comes in the end.
template <class T>
class Call {
 public:
  Call(CredentialEntry::Done<T> done, std::chrono::milliseconds limit)
      : done_(std::move(done)), cancellable_(g_cancellable_new()) {
    // The timer starts before the store is asked, so the limit covers the whole call, including
    // the time a keyring's unlock prompt stays open.
    timer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()), &Call::onTimeLimit,
                                this, nullptr);
  }
  // The timer and the store both hold this object's address, so it must stay where it was
  // allocated.
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    // A timer still pending would fire on freed memory. One that has fired has set the id to 0,
    // since GLib complains about removing a source that is gone.
    if (timer_ != 0) g_source_remove(timer_);
  }

  GCancellable* cancellable() const { return cancellable_.get(); }

  void answer(Result<T> result) {
    // An empty callback means the answer was given. After a timeout, for example, the store still
    // reports its cancelled call, and that late result stops here.
    if (!done_) return;
    auto done = std::move(done_);
    // A moved-from std::function may hold anything, so it is emptied explicitly, and before the
    // call, so that a nested answer finds it empty too.
    done_ = nullptr;
    done(std::move(result));
  }

 private:
  static gboolean onTimeLimit(gpointer self) {
    auto* call = static_cast<Call*>(self);
    // Returning G_SOURCE_REMOVE drops the source, so the id is forgotten first and the destructor
    // will not remove it again.
    call->timer_ = 0;
    // Cancelling makes the store finish early. The Call is not freed here: the finish function
    // still comes and needs it.
    g_cancellable_cancel(call->cancellable_.get());
    call->answer(makeError(ErrorKind::platform, "the system keyring did not answer in time"));
    return G_SOURCE_REMOVE;
  }

  CredentialEntry::Done<T> done_;
  GObjectPtr<GCancellable> cancellable_;
  guint timer_ = 0;
};

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(std::string service, std::string account, std::chrono::milliseconds limit)
      : service_(std::move(service)), account_(std::move(account)), limit_(limit) {}

  void save(std::string secret, Done<Unit> done) override {
    // Raw on purpose: ownership travels through libsecret's user data until onStored wraps the
    // pointer again.
    auto* call = new Call<Unit>(std::move(done), limit_);
    // Binary keeps the text exact.
    SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const GCharPtr label(g_strdup_printf("Vorlane session (%s)", account_.c_str()));
    // An item with the same service and account is replaced, not added beside the old one. The
    // name and value pairs must fit the schema and end with nullptr.
    secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.get(), value.get(),
                                 call->cancellable(), &SecretServiceEntry::onStored, call, "service",
                                 service_.c_str(), "account", account_.c_str(), nullptr);
  }

  void load(Done<std::optional<std::string>> done) override {
    auto* call = new Call<std::optional<std::string>>(std::move(done), limit_);
    secret_password_lookup(schema(), call->cancellable(), &SecretServiceEntry::onLookedUp, call, "service",
                           service_.c_str(), "account", account_.c_str(), nullptr);
  }

  void clear(Done<Unit> done) override {
    auto* call = new Call<Unit>(std::move(done), limit_);
    secret_password_clear(schema(), call->cancellable(), &SecretServiceEntry::onCleared, call, "service",
                          service_.c_str(), "account", account_.c_str(), nullptr);
  }

 private:
  static void onStored(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call<Unit>> call(static_cast<Call<Unit>*>(data));
    GErrorOut error;
    const gboolean stored = secret_password_store_finish(result, error.out());
    if (!stored || error.failed()) return call->answer(storeError(error));
    call->answer(Unit{});
  }

  static void onLookedUp(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call<std::optional<std::string>>> call(
        static_cast<Call<std::optional<std::string>>*>(data));
    GErrorOut error;
    SecretValuePtr value(secret_password_lookup_binary_finish(result, error.out()));
    if (error.failed()) return call->answer(storeError(error));
    // No value and no error means nothing is stored, which is a success with an empty optional and
    // differs from a stored empty string.
    if (!value) return call->answer(std::optional<std::string>());
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Other programs can write to the keyring, so the bytes are checked before they count as text.
    // The _len variant also rejects a NUL within the length.
    if (!g_utf8_validate_len(bytes, length, nullptr)) {
      return call->answer(makeError(ErrorKind::platform, "the stored secret is not valid UTF-8 text"));
    }
    call->answer(std::optional<std::string>(std::string(bytes, length)));
  }

  static void onCleared(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call<Unit>> call(static_cast<Call<Unit>*>(data));
    GErrorOut error;
    // The returned flag tells whether an item was removed. It is ignored, so clearing an entry
    // that does not exist succeeds.
    secret_password_clear_finish(result, error.out());
    if (error.failed()) return call->answer(storeError(error));
    call->answer(Unit{});
  }

  std::string service_;
  std::string account_;
  std::chrono::milliseconds limit_;
};

}  // namespace

Result<std::unique_ptr<CredentialEntry>> openCredentialEntry(std::string_view service,
                                                             std::string_view account,
                                                             std::chrono::milliseconds timeLimit) {
  // The keyring is not contacted here, so a successful open says nothing about whether it will
  // answer; that shows at the first save, load or clear.
  if (service.empty() || account.empty()) {
    return makeError(ErrorKind::invalid_argument, "credential service and account must not be empty");
  }
  return std::unique_ptr<CredentialEntry>(
      std::make_unique<SecretServiceEntry>(std::string(service), std::string(account), timeLimit));
}

}  // namespace vorlane::services
