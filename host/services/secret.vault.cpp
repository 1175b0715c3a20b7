#include <libsecret/secret.h>

#include "credential_store.hpp"
#include "glib_handles.hpp"

namespace vorlane::services {
namespace {

const SecretSchema* schema() {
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

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

Error storeError(const GErrorOut& error) { return makeError(ErrorKind::platform, error.message()); }

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(std::string service, std::string account)
      : service_(std::move(service)), account_(std::move(account)) {}

  Result<Unit> save(std::string_view secret) override {
    // Binary keeps the text exact, embedded NULs included.
    SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const GCharPtr label(g_strdup_printf("Vorlane session (%s)", account_.c_str()));
    GErrorOut error;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.get(), value.get(), nullptr, error.out(), "service",
        service_.c_str(), "account", account_.c_str(), nullptr);
    if (!stored || error.failed()) return storeError(error);
    return Unit{};
  }

  Result<std::optional<std::string>> load() override {
    GErrorOut error;
    SecretValuePtr value(secret_password_lookup_binary_sync(
        schema(), nullptr, error.out(), "service", service_.c_str(), "account", account_.c_str(), nullptr));
    if (error.failed()) return storeError(error);
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!g_utf8_validate_len(bytes, length, nullptr)) {
      return makeError(ErrorKind::platform, "the stored secret is not valid UTF-8 text");
    }
    return std::optional<std::string>(std::string(bytes, length));
  }

  Result<Unit> clear() override {
    GErrorOut error;
    secret_password_clear_sync(schema(), nullptr, error.out(), "service", service_.c_str(), "account",
                               account_.c_str(), nullptr);
    if (error.failed()) return storeError(error);
    return Unit{};
  }

 private:
  std::string service_;
  std::string account_;
};

}  // namespace

Result<std::unique_ptr<CredentialEntry>> openCredentialEntry(std::string_view service,
                                                             std::string_view account) {
  if (service.empty() || account.empty()) {
    return makeError(ErrorKind::invalid_argument, "credential service and account must not be empty");
  }
  return std::unique_ptr<CredentialEntry>(
      std::make_unique<SecretServiceEntry>(std::string(service), std::string(account)));
}

}  // namespace vorlane::services
