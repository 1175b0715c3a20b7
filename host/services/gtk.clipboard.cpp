#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "clipboard.hpp"
#include "glib_handles.hpp"

namespace vorlane::services {
namespace {

// gdk_clipboard_set_text serves a paste through a stream that it drops without closing. Dropped,
// an X11 selection stream closes itself synchronously, waiting on the UI thread for the next step
// of the requestor's incremental (INCR) transfer, which only the UI thread could deliver: from the
// first paste of a text that needs INCR (from about 256 KiB) the window never answers again. This
// offer writes the text and then closes the stream asynchronously, before it gives it back.
struct TextOffer {
  GdkContentProvider parent;
  GBytes* text;
};

struct TextOfferClass {
  GdkContentProviderClass parent;
};

G_DEFINE_FINAL_TYPE(TextOffer, vorlane_text_offer, GDK_TYPE_CONTENT_PROVIDER)

constexpr const char* kMimeTypes[] = {"text/plain;charset=utf-8", "text/plain"};

// One paste: the write's failure, if any, kept until the stream is closed.
struct Serving {
  GTask* task;
  GErrorPtr writeError;
};

void onClosed(GObject* stream, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Serving> serving(static_cast<Serving*>(data));
  const GObjectPtr<GTask> task(serving->task);
  GError* raw = nullptr;
  g_output_stream_close_finish(G_OUTPUT_STREAM(stream), result, &raw);
  GErrorPtr closeError(raw);
  GErrorPtr& failure = serving->writeError ? serving->writeError : closeError;
  if (failure) return g_task_return_error(task.get(), failure.release());
  g_task_return_boolean(task.get(), TRUE);
}

void onWritten(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* serving = static_cast<Serving*>(data);
  GError* error = nullptr;
  if (g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, &error) == 0) {
    serving->writeError.reset(error);
  }
  // Closed even after a failed write: left open, it would close itself the blocking way.
  g_output_stream_close_async(G_OUTPUT_STREAM(stream), g_task_get_priority(serving->task), nullptr, &onClosed,
                              serving);
}

GdkContentFormats* textOfferFormats(GdkContentProvider*) {
  GdkContentFormatsBuilder* builder = gdk_content_formats_builder_new();
  for (const char* mime : kMimeTypes) gdk_content_formats_builder_add_mime_type(builder, mime);
  return gdk_content_formats_builder_free_to_formats(builder);
}

void textOfferWrite(GdkContentProvider* provider, const char* mimeType, GOutputStream* stream, int priority,
                    GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  GObjectPtr<GTask> task(g_task_new(provider, cancellable, callback, data));
  g_task_set_priority(task.get(), priority);
  const bool offered = std::any_of(std::begin(kMimeTypes), std::end(kMimeTypes),
                                   [mimeType](const char* mime) { return g_str_equal(mime, mimeType); });
  if (!offered) {
    return g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED,
                                   "cannot offer the text as %s", mimeType);
  }
  gsize size = 0;
  const void* bytes = g_bytes_get_data(reinterpret_cast<TextOffer*>(provider)->text, &size);
  g_output_stream_write_all_async(stream, bytes, size, priority, cancellable, &onWritten,
                                  new Serving{task.release(), GErrorPtr()});
}

gboolean textOfferWriteFinish(GdkContentProvider*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void textOfferFinalize(GObject* object) {
  g_bytes_unref(reinterpret_cast<TextOffer*>(object)->text);
  G_OBJECT_CLASS(vorlane_text_offer_parent_class)->finalize(object);
}

void vorlane_text_offer_class_init(TextOfferClass* type) {
  G_OBJECT_CLASS(type)->finalize = &textOfferFinalize;
  GDK_CONTENT_PROVIDER_CLASS(type)->ref_formats = &textOfferFormats;
  GDK_CONTENT_PROVIDER_CLASS(type)->write_mime_type_async = &textOfferWrite;
  GDK_CONTENT_PROVIDER_CLASS(type)->write_mime_type_finish = &textOfferWriteFinish;
}

void vorlane_text_offer_init(TextOffer* offer) { offer->text = nullptr; }

}  // namespace

Result<Unit> writeClipboardText(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return makeError(ErrorKind::platform, "no display to hold the clipboard");
  const GObjectPtr<TextOffer> offer(
      static_cast<TextOffer*>(g_object_new(vorlane_text_offer_get_type(), nullptr)));
  offer->text = g_bytes_new(text.data(), text.size());
  gdk_clipboard_set_content(gdk_display_get_clipboard(display), GDK_CONTENT_PROVIDER(offer.get()));
  return Unit{};
}

}  // namespace vorlane::services
