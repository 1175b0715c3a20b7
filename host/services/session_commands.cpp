#include "credential_store.hpp"
#include "json_args.hpp"
#include "services.hpp"
#include "session_text.hpp"

namespace vorlane::services {
namespace {

constexpr std::string_view kService = "com.vorlane.desktop";
constexpr std::string_view kAccount = "v1-auth-session";

// Every command opens the entry anew; nothing is cached between calls.
template <class Action>
void withEntry(const Reply& reply, Action action) {
  auto entry = openCredentialEntry(kService, kAccount);
  if (!entry) return reply(entry.error());
  reply(action(*entry.value()));
}

Result<Json> toNull(const Result<Unit>& result) {
  if (!result) return result.error();
  return Json(nullptr);
}

}  // namespace

void registerSessionCommands(CommandTable& table) {
  table.add("save_auth_session", [](const Json& args, Reply reply) {
    auto sessionJson = stringArg(args, "sessionJson");
    if (!sessionJson) return reply(sessionJson.error());
    if (auto allowed = checkSessionText(sessionJson.value()); !allowed) return reply(allowed.error());
    withEntry(reply, [&](CredentialEntry& entry) { return toNull(entry.save(sessionJson.value())); });
  });

  table.add("load_auth_session", [](const Json&, Reply reply) {
    withEntry(reply, [](CredentialEntry& entry) -> Result<Json> {
      auto stored = entry.load();
      if (!stored) return stored.error();
      if (!stored.value()) return Json(nullptr);
      return Json(std::move(*stored.value()));
    });
  });

  table.add("clear_auth_session", [](const Json&, Reply reply) {
    withEntry(reply, [](CredentialEntry& entry) { return toNull(entry.clear()); });
  });
}

}  // namespace vorlane::services
