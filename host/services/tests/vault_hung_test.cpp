// Runs in its own session bus (dbus-run-session) where the Secret Service name
// belongs to a peer that takes every call and never answers, as a hung keyring
// daemon does.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "credential_store.hpp"
#include "services.hpp"

namespace vorlane::services {
namespace {

using namespace std::chrono_literals;

// Drops every method call that reaches it; replies to its own calls pass.
GDBusMessage* swallowCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  // The filter sees outgoing messages too: testing `incoming` lets this peer's own RequestName
  // call out, and testing the type lets the bus's reply back in.
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    // A filter owns the message it is given, so dropping one means releasing it and returning
    // null, while passing one on means returning it.
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

class HungSecretService {
 public:
  HungSecretService() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) throw std::runtime_error(error->message);
    // A connection of its own rather than the shared one from g_bus_get, so the filter does not
    // touch calls made over the shared one.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (connection_ == nullptr) throw std::runtime_error(error->message);
    // Installed before the name is requested: a call arriving in between would get GDBus's own
    // error reply instead of silence.
    g_dbus_connection_add_filter(connection_, &swallowCalls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) throw std::runtime_error(error->message);
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // 1 means this connection became the name's owner. With queueing declined, a name held by
    // another peer gives a different result at once.
    if (result != 1) throw std::runtime_error("the Secret Service name is taken");
  }
  ~HungSecretService() {
    // Leaving the bus also gives the name up.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  HungSecretService(const HungSecretService&) = delete;
  HungSecretService& operator=(const HungSecretService&) = delete;

 private:
  GDBusConnection* connection_ = nullptr;
};

TEST(HungVault, CommandsGiveUpInOrderWhileTheMainLoopRuns) {
  const HungSecretService hung;
  CommandTable table;
  registerSessionCommands(table);

  int ticks = 0;
  // Counts how often the loop turns, and also wakes the blocking iteration below, so its deadline
  // is looked at even while no answer comes.
  const guint ticker = g_timeout_add(
      50,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  std::vector<std::pair<std::string, Result<Json>>> answers;
  const auto started = std::chrono::steady_clock::now();
  for (const char* command : {"load_auth_session", "save_auth_session", "clear_auth_session"}) {
    (*table.find(command))(
        Json{{"sessionJson", R"({"token":"t"})"}},
        [&answers, command](Result<Json> result) { answers.emplace_back(command, result); });
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "a command blocked the calling thread";
  EXPECT_TRUE(answers.empty());

  const auto deadline = started + 60s;
  while (answers.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(ticker);
  const auto took = std::chrono::steady_clock::now() - started;

  ASSERT_EQ(answers.size(), 3u);
  const char* order[] = {"load_auth_session", "save_auth_session", "clear_auth_session"};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].first, order[i]);
    // Asserted rather than expected, since the next line reads error().
    ASSERT_FALSE(answers[i].second.ok()) << answers[i].first;
    EXPECT_EQ(answers[i].second.error().message, "the system keyring did not answer in time");
  }
  // One time limit each, one after another, and the loop kept turning meanwhile.
  EXPECT_GE(took,
            3 * std::chrono::duration_cast<std::chrono::nanoseconds>(kCredentialStoreTimeLimit) - 100ms);
  // Three waits running side by side would end after about one limit and miss the lower bound
  // above; the 10 s here are slack for a slow machine.
  EXPECT_LT(took, 3 * std::chrono::duration_cast<std::chrono::nanoseconds>(kCredentialStoreTimeLimit) + 10s);
  // Half the ideal count is enough: a run of 6 s needs more than 6000 / 50 / 2 = 60 ticks, where
  // an undisturbed timer gives about 120.
  EXPECT_GT(ticks,
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 50 / 2));
}

}  // namespace
}  // namespace vorlane::services
