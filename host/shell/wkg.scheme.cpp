#include "wkg.scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "core/origin.hpp"
#include "gtk.objects.hpp"

namespace vorlane::shell {
namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& host = *static_cast<const HostContext*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || originOf(uri) != host.appOrigin) return fail(request, "not a page of this app");

  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = host.assets.serve(path ? path : "/");
  if (!asset) return fail(request, asset.error().message);

  const auto size = static_cast<gint64>(asset.value().bytes.size());
  auto* text = new std::string(std::move(asset.value().bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  const std::string& type = asset.value().contentType;
  const auto semicolon = type.find(';');
  webkit_uri_scheme_response_set_content_type(response.get(), type.substr(0, semicolon).c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // Once headers are set WebKit reads the content type from them, so it goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  if (type.rfind("text/html", 0) == 0) {
    soup_message_headers_replace(headers, "Content-Security-Policy", host.contentSecurityPolicy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const HostContext& host) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<HostContext*>(&host),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vorlane::shell
