/*
 * Answers requests to the app's own URI scheme: assets from the host, and body paths that stream
 * data between the page and BodyPaths. serve checks the origin and splits the two; serveBody then
 * sends GET to serveReply and POST to serveUpload. A reply is a GInputStream subclass that asks
 * the forwarder for the next piece when WebKit reads; an upload is read and handed on one piece at
 * a time. Callbacks from BodyPaths are moved to the UI thread by onUiThread before they touch the
 * stream or the request.
 */
#include "wkg.scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/origin.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {
namespace {

// Owned by the scheme registration. host is a plain pointer, so the HostContext must live as long
// as requests can come in.
struct SchemeData {
  const HostContext* host;
  std::shared_ptr<BodyPaths> bodies;
};

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

GObjectPtr<GInputStream> bytesStream(std::string content) {
  // The string lives on the heap because GBytes points into it without a copy; a short string can
  // keep its text inside the object itself, so the object must not move. The free function deletes
  // it when the last reference to the bytes goes.
  auto* text = new std::string(std::move(content));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return stream;
}

// A reply of our own with no body: the body paths answer nothing else.
void finishBare(WebKitURISchemeRequest* request, guint status, const char* reason) {
  auto response = adopt(webkit_uri_scheme_response_new(bytesStream({}).get(), 0));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void notFound(WebKitURISchemeRequest* request) { finishBare(request, 404, "Not Found"); }

// Runs `task` on the UI thread, always later (never inside the caller, which may hold a signal).
template <class F>
void onUiThread(F task) {
  auto* owned = new F(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<F*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<F*>(data); });
}

// --- A reply body as a stream WebKit reads, fed by the forwarder piece by piece --------------

struct BodyStreamState {
  std::shared_ptr<BodyPaths> bodies;
  std::uint64_t bodyRid = 0;
  std::string piece;  // what the forwarder gave and WebKit has not read yet
  std::size_t offset = 0;
  std::atomic<bool> ended = false;  // end piece, failure or drop: nothing more to ask for
  // The read waiting for the forwarder.
  GTask* task = nullptr;
  void* buffer = nullptr;
  std::size_t count = 0;
  GCancellable* cancellable = nullptr;
  gulong cancelHandler = 0;
};

// GObject allocates this as raw zeroed memory and runs no C++ constructor, so the C++ members sit
// behind a pointer that init creates and finalize deletes.
struct VorlaneBodyStream {
  GInputStream parent;
  BodyStreamState* state;
};
struct VorlaneBodyStreamClass {
  GInputStreamClass parentClass;
};

GType vorlane_body_stream_get_type();
G_DEFINE_TYPE(VorlaneBodyStream, vorlane_body_stream, G_TYPE_INPUT_STREAM)

BodyStreamState& stateOf(gpointer stream) { return *reinterpret_cast<VorlaneBodyStream*>(stream)->state; }

// Answers `task` from the piece in hand (0 at the end). Takes the task's reference.
void answerFromPiece(BodyStreamState& state, GTask* task, void* buffer, std::size_t count) {
  if (g_task_return_error_if_cancelled(task)) {
    g_object_unref(task);
    return;
  }
  // A piece may take several reads: 10 bytes read 4 at a time give 4, 4 and 2, and the last one
  // frees the piece. After the end piece nothing is in hand, so the length is 0, which
  // GInputStream takes as the end of the stream.
  const std::size_t length = std::min(count, state.piece.size() - state.offset);
  if (length > 0) std::memcpy(buffer, state.piece.data() + state.offset, length);
  state.offset += length;
  if (state.offset == state.piece.size()) {
    std::string().swap(state.piece);
    state.offset = 0;
  }
  g_task_return_int(task, static_cast<gssize>(length));
  g_object_unref(task);
}

void onPiece(GInputStream* stream, Result<BodyPiece> piece) {
  auto& state = stateOf(stream);
  // g_cancellable_disconnect waits for a running handler to finish and would deadlock if called
  // from inside it, so this has to come through onUiThread. A handler id of 0 means nothing is
  // connected.
  if (state.cancelHandler != 0) g_cancellable_disconnect(state.cancellable, state.cancelHandler);
  state.cancelHandler = 0;
  state.cancellable = nullptr;
  // Taken out of the state before it is answered, because the reader's callback may start the next
  // read and fill the same fields.
  GTask* task = std::exchange(state.task, nullptr);
  if (task == nullptr) return;
  if (!piece) {
    state.ended = true;
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", piece.error().message.c_str());
    g_object_unref(task);
    return;
  }
  if (piece.value().end) {
    state.ended = true;
  } else {
    state.piece = std::move(piece.value().bytes);
    state.offset = 0;
  }
  answerFromPiece(state, task, std::exchange(state.buffer, nullptr), state.count);
}

void onReadCancelled(GCancellable* /*cancellable*/, gpointer stream) {
  // WebKit gave up the load: the exchange ends, which also answers the read in flight.
  auto& state = stateOf(stream);
  // Set as well as dropping the reply, so that the later close does not drop it again.
  state.ended = true;
  state.bodies->dropReply(state.bodyRid);
}

// GInputStream allows one pending operation at a time, so one set of fields for the waiting read
// is enough. Bytes in hand or a known end answer at once; otherwise the read waits for onPiece.
// The buffer belongs to the reader and must stay valid until the task is answered.
void bodyStreamReadAsync(GInputStream* stream, void* buffer, gsize count, int priority,
                         GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  auto& state = stateOf(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  if (state.offset < state.piece.size() || state.ended) return answerFromPiece(state, task, buffer, count);
  state.task = task;
  state.buffer = buffer;
  state.count = count;
  // This reference keeps the stream and its state alive until onPiece has run on the UI thread.
  auto* self = static_cast<GInputStream*>(g_object_ref(stream));
  state.bodies->readReply(state.bodyRid, [self](Result<BodyPiece> piece) {
    onUiThread([self, piece = std::move(piece)]() mutable {
      onPiece(self, std::move(piece));
      g_object_unref(self);
    });
  });
  // If the cancellable is already cancelled, g_cancellable_connect calls the handler at once and
  // returns 0, so onPiece has nothing to disconnect. The handler gets the stream without a
  // reference of its own; onPiece disconnects it before the task is answered.
  if (cancellable != nullptr && state.task != nullptr) {
    state.cancellable = cancellable;
    state.cancelHandler = g_cancellable_connect(cancellable, G_CALLBACK(onReadCancelled), stream, nullptr);
  }
}

gssize bodyStreamReadFinish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

// WebKit reads asynchronously only; a blocking read would stall the UI thread.
gssize bodyStreamRead(GInputStream* /*stream*/, void* /*buffer*/, gsize /*count*/,
                      GCancellable* /*cancellable*/, GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "read the body asynchronously");
  return -1;
}

// Closed before its end (also when dropped): the body is not read further and is freed.
gboolean bodyStreamClose(GInputStream* stream, GCancellable* /*cancellable*/, GError** /*error*/) {
  auto& state = stateOf(stream);
  // A body that was read to its end, failed or was cancelled has set ended already, so its reply
  // is not dropped here. The exchange keeps this to one drop even if the close runs on another
  // thread.
  if (!state.ended.exchange(true)) state.bodies->dropReply(state.bodyRid);
  return TRUE;
}

void vorlane_body_stream_init(VorlaneBodyStream* self) { self->state = new BodyStreamState(); }

// Disposing a GInputStream closes it first, and bodyStreamClose still needs the state, so the
// state is deleted here and not earlier.
void bodyStreamFinalize(GObject* object) {
  delete reinterpret_cast<VorlaneBodyStream*>(object)->state;
  G_OBJECT_CLASS(vorlane_body_stream_parent_class)->finalize(object);
}

void vorlane_body_stream_class_init(VorlaneBodyStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = bodyStreamFinalize;
  auto* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = bodyStreamRead;
  stream->read_async = bodyStreamReadAsync;
  stream->read_finish = bodyStreamReadFinish;
  stream->close_fn = bodyStreamClose;
}

void serveReply(WebKitURISchemeRequest* request, const std::shared_ptr<BodyPaths>& bodies,
                std::string_view token) {
  const auto bodyRid = bodies->takeReply(token);
  if (!bodyRid) return notFound(request);
  auto stream = adopt(static_cast<GInputStream*>(g_object_new(vorlane_body_stream_get_type(), nullptr)));
  auto& state = stateOf(stream.get());
  state.bodies = bodies;
  state.bodyRid = bodyRid.value();
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), -1));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), "application/octet-stream");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "application/octet-stream");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --- A request body, read from WebKit's stream and handed to the forwarder ------------------

constexpr gsize kUploadPiece = 256 * 1024;

// One upload in progress. A single owner passes from readUpload to onUploadRead to the writeUpload
// callback and back, as a raw pointer where a callback has to carry it.
struct Upload {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<GInputStream> body;
  std::shared_ptr<BodyPaths> bodies;
  std::uint64_t rid = 0;
};

void readUpload(std::unique_ptr<Upload> upload);

void uploadFailed(std::unique_ptr<Upload> upload, const std::string& message) {
  upload->bodies->dropUpload(upload->rid);
  fail(upload->request.get(), message);
}

void onUploadRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Upload> upload(static_cast<Upload*>(data));
  GError* raw = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw);
  const GErrorPtr error(raw);
  if (bytes == nullptr) return uploadFailed(std::move(upload), error ? error->message : "body not readable");
  gsize size = 0;
  const auto* start = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string piece(start ? start : "", size);
  g_bytes_unref(bytes);
  // An empty read is the end of the body. With pieces of at most 262144 bytes, a body of 600 KiB
  // (614400 bytes) takes at least three reads with data and then this one.
  if (size == 0) {
    // The page gets its 200 after finishUpload has succeeded; a failure there drops the upload and
    // fails the request.
    if (auto done = upload->bodies->finishUpload(upload->rid); !done)
      return uploadFailed(std::move(upload), done.error().message);
    return finishBare(upload->request.get(), 200, "OK");
  }
  auto& bodies = *upload->bodies;
  const auto rid = upload->rid;
  // The next read starts when this piece has been accepted, so a slow receiver holds back the
  // reading instead of letting pieces pile up here.
  bodies.writeUpload(rid, std::move(piece), [owned = upload.release()](Result<Unit> accepted) {
    onUiThread([owned, accepted = std::move(accepted)] {
      std::unique_ptr<Upload> upload(owned);
      if (!accepted) return uploadFailed(std::move(upload), accepted.error().message);
      readUpload(std::move(upload));
    });
  });
}

void readUpload(std::unique_ptr<Upload> upload) {
  GInputStream* body = upload->body.get();
  g_input_stream_read_bytes_async(body, kUploadPiece, G_PRIORITY_DEFAULT, nullptr, onUploadRead,
                                  upload.release());
}

void serveUpload(WebKitURISchemeRequest* request, const std::shared_ptr<BodyPaths>& bodies,
                 std::string_view token) {
  const auto rid = bodies->takeUpload(token);
  if (!rid) return notFound(request);
  auto upload = std::make_unique<Upload>(
      Upload{retain(request), adopt(webkit_uri_scheme_request_get_http_body(request)), bodies, rid.value()});
  if (!upload->body) upload->body = bytesStream({});  // an empty body
  readUpload(std::move(upload));
}

void serveBody(WebKitURISchemeRequest* request, const SchemeData& scheme, std::string_view token) {
  if (!scheme.bodies) return notFound(request);
  // Fetches of our own page carry our origin or none; anything else gets nothing.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // Another origin gets the same 404 as an unknown token, so the answer does not tell the two
  // apart.
  if (origin != nullptr && scheme.host->appOrigin != origin) return notFound(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view verb = method ? method : "GET";
  if (verb == "GET") return serveReply(request, scheme.bodies, token);
  if (verb == "POST") return serveUpload(request, scheme.bodies, token);
  notFound(request);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<const SchemeData*>(data);
  const auto& host = *scheme.host;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || originOf(uri) != host.appOrigin) return fail(request, "not a page of this app");

  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string_view where = path ? path : "/";
  // A body path without a token gets a 404 and is not looked up among the assets.
  if (where.substr(0, kBodyPathPrefix.size()) == kBodyPathPrefix) {
    const auto token = bodyPathToken(where);
    return token ? serveBody(request, scheme, *token) : notFound(request);
  }
  auto asset = host.assets.serve(where);
  if (!asset) return fail(request, asset.error().message);

  const auto size = static_cast<gint64>(asset.value().bytes.size());
  auto stream = bytesStream(std::move(asset.value().bytes));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  const std::string& type = asset.value().contentType;
  const auto semicolon = type.find(';');
  // The type without its parameters: "text/html; charset=utf-8" gives "text/html". Without a
  // semicolon find returns npos and substr keeps the whole text.
  webkit_uri_scheme_response_set_content_type(response.get(), type.substr(0, semicolon).c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // Once headers are set WebKit reads the content type from them, so it goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  // A prefix test, so HTML with a charset gets the policy too.
  if (type.rfind("text/html", 0) == 0) {
    soup_message_headers_replace(headers, "Content-Security-Policy", host.contentSecurityPolicy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const HostContext& host,
                       std::shared_ptr<BodyPaths> bodies) {
  const std::string scheme(kAppScheme);
  // Started before the scheme can be served and before the pointer is moved into SchemeData;
  // without bodies, serveBody answers 404.
  if (bodies) bodies->startServing();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         new SchemeData{&host, std::move(bodies)},
                                         [](gpointer data) { delete static_cast<SchemeData*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vorlane::shell
