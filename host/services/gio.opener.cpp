/*
 * Hands an address to the desktop's default handler, or asks the file manager over the session bus
 * to show a path. Each request moves its completion into a heap-allocated Pending that travels
 * through GIO as user data; the matching callback takes it back and answers through finish.
 * Failures found before the asynchronous call starts are answered at once, inside the caller's own
 * call. While a record file is set, addresses are appended to it and nothing is launched.
 */
#include <gio/gio.h>

#include <fstream>
#include <memory>
#include <optional>

#include "glib_handles.hpp"
#include "opener.hpp"

namespace vorlane::services {
namespace {

// Owns the completion across the asynchronous call.
struct Pending {
  OpenDone done;
};

// Takes ownership of rawError, so the callbacks must not free it; null means the call succeeded.
void finish(std::unique_ptr<Pending> pending, GError* rawError) {
  const GErrorPtr error(rawError);
  if (error) return pending->done(makeError(ErrorKind::platform, error->message));
  pending->done(Unit{});
}

std::optional<std::filesystem::path>& recordFile() {
  static std::optional<std::filesystem::path> file;
  return file;
}

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  g_app_info_launch_default_for_uri_finish(result, &error);
  finish(std::move(pending), error);
}

void onRevealed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // The reply is null on failure. Its content is not used, but the reference belongs to this
  // callback.
  if (reply != nullptr) g_variant_unref(reply);
  finish(std::move(pending), error);
}

}  // namespace

void recordOpenedUrlsTo(std::filesystem::path file) { recordFile() = std::move(file); }

void launchDefaultHandler(const std::string& uri, OpenDone done) {
  if (const auto& file = recordFile()) {
    std::ofstream out(*file, std::ios::app);
    out << uri << '\n';
    // Flushing brings a write failure out here rather than in the destructor, and a file that
    // could not be opened fails the same check.
    if (!out.flush()) return done(makeError(ErrorKind::platform, "cannot record the opened address"));
    return done(Unit{});
  }
  auto pending = std::make_unique<Pending>(Pending{std::move(done)});
  // From release on, the callback is the only owner: GIO calls it once, on success or failure, and
  // it deletes the Pending.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, &onLaunched, pending.release());
}

void revealInFileManager(const std::string& path, OpenDone done) {
  // A relative path is refused first, since g_filename_to_uri accepts only absolute ones.
  if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    return done(makeError(ErrorKind::not_found, "no such file or folder"));
  }
  GErrorOut error;
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (!uri) return done(makeError(ErrorKind::invalid_argument, error.message()));
  GErrorOut busError;
  // Waits for the connection on the calling thread; only the method call below is asynchronous.
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, busError.out()));
  if (!bus) return done(makeError(ErrorKind::platform, busError.message()));
  // The null ends the array: the "^as" format reads strings until it meets one.
  const gchar* uris[] = {uri.get(), nullptr};
  auto pending = std::make_unique<Pending>(Pending{std::move(done)});
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &onRevealed, pending.release());
}

}  // namespace vorlane::services
