/* The same-engine baseline of the benchmarks: a bare WebKitGTK window with the host's window
 * size and hardware-acceleration policy, showing the same built page with no compression,
 * content policy, scripts or bridge of its own (the page then fetches the service itself).
 *   bare-window <page build directory>           the page read from disk, on its own scheme
 *   bare-window <page URL> [<certificate> <host>] the page from a server; the certificate
 *                                                 (PEM) is trusted for that host, as the
 *                                                 host trusts the dev service's */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static const char *dist_dir;

static const char *content_type(const char *path) {
  if (g_str_has_suffix(path, ".html")) return "text/html";
  if (g_str_has_suffix(path, ".js")) return "text/javascript";
  if (g_str_has_suffix(path, ".css")) return "text/css";
  if (g_str_has_suffix(path, ".svg")) return "image/svg+xml";
  if (g_str_has_suffix(path, ".png")) return "image/png";
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  const char *path = webkit_uri_scheme_request_get_path(request);
  char *file = g_build_filename(dist_dir, path, NULL);
  if (!g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    g_free(file);
    file = g_build_filename(dist_dir, "index.html", NULL);
  }
  gchar *bytes = NULL;
  gsize size = 0;
  GError *error = NULL;
  if (!g_file_get_contents(file, &bytes, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  GInputStream *stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)size);
  webkit_uri_scheme_response_set_content_type(response, content_type(file));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_free(file);
}

static void quit(GtkWidget *widget, gpointer loop) {
  (void)widget;
  g_main_loop_quit(loop);
}

int main(int argc, char **argv) {
  if (argc != 2 && argc != 4) {
    g_printerr("usage: %s <page build directory> | <page URL> [<certificate PEM> <host>]\n", argv[0]);
    return 2;
  }
  const gboolean from_server = g_str_has_prefix(argv[1], "http://") || g_str_has_prefix(argv[1], "https://");
  dist_dir = argv[1];
  gtk_init();
  WebKitWebContext *context = webkit_web_context_new();
  if (!from_server) {
    webkit_web_context_register_uri_scheme(context, "bench", serve, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          "bench");
  }
  /* As in the host: the GL compositor only adds frame latency on software GL. */
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget *view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL);
  g_object_unref(settings);
  if (argc == 4) {
    GError *error = NULL;
    GTlsCertificate *certificate = g_tls_certificate_new_from_file(argv[2], &error);
    if (!certificate) {
      g_printerr("bare-window: %s\n", error->message);
      return 2;
    }
    webkit_network_session_allow_tls_certificate_for_host(
        webkit_web_view_get_network_session(WEBKIT_WEB_VIEW(view)), certificate, argv[3]);
    g_object_unref(certificate);
  }
  GtkWidget *window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Vorlane · 沃岚");
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  gtk_window_set_child(GTK_WINDOW(window), view);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(quit), loop);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), from_server ? argv[1] : "bench://app/index.html");
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(context);
  return 0;
}
