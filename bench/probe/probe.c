/* Loaded with LD_PRELOAD into any WebKitGTK program (the host and the bare windows alike), so
 * that every app is timed by the same code. When the program first loads a page into a view,
 * this adds to that view, before the load:
 *   - the script named by VORLANE_BENCH_SCRIPT, at document start in the top frame;
 *   - a message handler "vorlaneBench": each message (a string) is written as one line to the
 *     file descriptor VORLANE_BENCH_FD; except "@": noted with the time it arrived, and
 *     "@flush <name>", which writes "<name>" and the times noted since the last flush (ms);
 *     the page's own clock is too coarse (1 ms) to time single bridge calls;
 *   - a message handler with reply "vorlaneBenchEcho", answered at once on the UI thread with
 *     the fixed text {"ok":true,"value":null} (the bare round trip the bridge is measured
 *     against), or for the message "$<n>" with "$" and n characters (a bare body piece);
 *   - when VORLANE_BENCH_CONTROL_FD is set, each line read from it is run as script in the page;
 * and it writes "load <wall-clock ms>" when the program asks for its first page.
 * On the program's own URI scheme it answers two paths itself, as WebKit's floor for bodies in
 * the same window and origin: "/.bench/bytes/<n>" (n bytes from memory) and "/.bench/post"
 * (reads the posted body whole with webkit_uri_scheme_request_get_http_body, answers its size).
 * Nothing here changes the program itself. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit/webkit.h>

static int out_fd = -1;
static WebKitWebView *probed_view;

static void write_line(const char *text) {
  if (out_fd < 0) return;
  size_t length = strlen(text);
  char *line = g_malloc(length + 1);
  memcpy(line, text, length);
  line[length] = '\n';
  const char *at = line;
  size_t left = length + 1;
  while (left > 0) {
    ssize_t n = write(out_fd, at, left);
    if (n <= 0) break;
    at += n;
    left -= (size_t)n;
  }
  g_free(line);
}

static GString *stamps;

static void on_message(WebKitUserContentManager *manager, JSCValue *value, gpointer data) {
  (void)manager;
  (void)data;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  char *text = jsc_value_to_string(value);
  if (text && text[0] == '@' && text[1] == '\0') {
    if (!stamps) stamps = g_string_sized_new(1 << 16);
    g_string_append_printf(stamps, " %.4f", t.tv_sec * 1e3 + t.tv_nsec / 1e6);
  } else if (text && g_str_has_prefix(text, "@flush ")) {
    GString *line = g_string_new(text + 7);
    if (stamps) {
      g_string_append(line, stamps->str);
      g_string_truncate(stamps, 0);
    }
    write_line(line->str);
    g_string_free(line, TRUE);
  } else {
    write_line(text ? text : "");
  }
  g_free(text);
}

static gboolean on_echo(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                        gpointer data) {
  (void)manager;
  (void)data;
  static const char answer[] = "{\"ok\":true,\"value\":null}";
  /* "$<n>": a text answer of n base64 characters, as a body piece comes. */
  static char *filler;
  static size_t filler_size;
  GBytes *bytes = NULL;
  char *text = jsc_value_to_string(value);
  if (text && text[0] == '$') {
    size_t n = strtoul(text + 1, NULL, 10);
    if (n + 1 > filler_size) {
      g_free(filler);
      filler = g_malloc(n + 1);
      filler[0] = '$';
      memset(filler + 1, 'A', n);
      filler_size = n + 1;
    }
    bytes = g_bytes_new_static(filler, n + 1);
  } else {
    bytes = g_bytes_new_static(answer, sizeof answer - 1);
  }
  g_free(text);
  JSCValue *result = jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes);
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
  g_bytes_unref(bytes);
  return TRUE;
}

static gboolean on_control(GIOChannel *channel, GIOCondition condition, gpointer data) {
  (void)data;
  if (condition & (G_IO_HUP | G_IO_ERR)) return G_SOURCE_REMOVE;
  char *line = NULL;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, NULL, NULL) != G_IO_STATUS_NORMAL)
    return G_SOURCE_REMOVE;
  if (probed_view && line)
    webkit_web_view_evaluate_javascript(probed_view, line, -1, NULL, NULL, NULL, NULL, NULL);
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static double wall_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void install(WebKitWebView *view) {
  const char *fd = getenv("VORLANE_BENCH_FD");
  const char *script_file = getenv("VORLANE_BENCH_SCRIPT");
  const char *control = getenv("VORLANE_BENCH_CONTROL_FD");
  out_fd = fd ? atoi(fd) : -1;
  probed_view = view;
  /* When the program asks for its page: what it did before that is its own start-up. */
  char load[64];
  snprintf(load, sizeof load, "load %.3f", wall_ms());
  WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(manager, "vorlaneBench", NULL);
  g_signal_connect(manager, "script-message-received::vorlaneBench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vorlaneBenchEcho", NULL);
  g_signal_connect(manager, "script-message-with-reply-received::vorlaneBenchEcho", G_CALLBACK(on_echo),
                   NULL);
  gchar *source = NULL;
  if (script_file && g_file_get_contents(script_file, &source, NULL, NULL)) {
    WebKitUserScript *script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    g_free(source);
  } else {
    write_line("probe-error no script");
  }
  write_line(load);
  if (control) {
    GIOChannel *channel = g_io_channel_unix_new(atoi(control));
    g_io_add_watch(channel, G_IO_IN | G_IO_HUP | G_IO_ERR, on_control, NULL);
    g_io_channel_unref(channel);
  }
}

/* --- Bench paths on the program's own scheme --------------------------------------------- */

static WebKitURISchemeRequestCallback program_scheme;

static void finish_text(WebKitURISchemeRequest *request, GBytes *bytes) {
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void on_posted(GObject *source, GAsyncResult *result, gpointer data) {
  WebKitURISchemeRequest *request = data;
  gssize size = g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, NULL);
  char *text = g_strdup_printf("%" G_GSSIZE_FORMAT, size);
  GBytes *bytes = g_bytes_new_take(text, strlen(text));
  finish_text(request, bytes);
  g_bytes_unref(bytes);
  g_object_unref(source);
  g_object_unref(request);
}

static void bench_scheme(WebKitURISchemeRequest *request, gpointer data) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  static char *filler;
  static size_t filler_size;
  if (path && g_str_has_prefix(path, "/.bench/bytes/")) {
    size_t n = strtoul(path + strlen("/.bench/bytes/"), NULL, 10);
    if (n > filler_size) {
      g_free(filler);
      filler = g_malloc(n);
      memset(filler, 'v', n);
      filler_size = n;
    }
    GBytes *bytes = g_bytes_new_static(filler, n);
    finish_text(request, bytes);
    g_bytes_unref(bytes);
  } else if (path && strcmp(path, "/.bench/post") == 0) {
    GInputStream *body = webkit_uri_scheme_request_get_http_body(request);
    GOutputStream *sink = g_memory_output_stream_new_resizable();
    if (!body) body = g_memory_input_stream_new();
    g_output_stream_splice_async(sink, body, G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE, G_PRIORITY_DEFAULT, NULL,
                                 on_posted, g_object_ref(request));
    g_object_unref(body);
  } else {
    program_scheme(request, data);
  }
}

void webkit_web_context_register_uri_scheme(WebKitWebContext *context, const gchar *scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer data,
                                            GDestroyNotify destroy) {
  static void (*real)(WebKitWebContext *, const gchar *, WebKitURISchemeRequestCallback, gpointer,
                      GDestroyNotify);
  if (!real)
    real = (void (*)(WebKitWebContext *, const gchar *, WebKitURISchemeRequestCallback, gpointer,
                     GDestroyNotify))dlsym(RTLD_NEXT, "webkit_web_context_register_uri_scheme");
  if (!program_scheme) {
    program_scheme = callback;
    callback = bench_scheme;
  }
  real(context, scheme, callback, data, destroy);
}

/* The web and network processes must not load this library too. */
__attribute__((constructor)) static void forget_preload(void) { unsetenv("LD_PRELOAD"); }

void webkit_web_view_load_uri(WebKitWebView *view, const gchar *uri) {
  static void (*real)(WebKitWebView *, const gchar *);
  if (!real) real = (void (*)(WebKitWebView *, const gchar *))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (!probed_view) install(view);
  real(view, uri);
}
