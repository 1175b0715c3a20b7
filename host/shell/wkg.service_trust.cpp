/*
 * Lets one WebKit network session accept a single given certificate for the host of the service
 * origin. The origin must parse as https with a host, both PEM texts must parse, and the
 * certificate must verify against the authority for that host; a failure at any of these steps
 * returns false before the session is touched.
 */
#include "wkg.service_trust.hpp"

#include <string>

#include "gtk.objects.hpp"

namespace vorlane::shell {
namespace {

GObjectPtr<GTlsCertificate> certificateFrom(std::string_view pem) {
  const std::string text(pem);
  return adopt(g_tls_certificate_new_from_pem(text.c_str(), static_cast<gssize>(text.size()), nullptr));
}

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

bool trustServiceCertificate(WebKitNetworkSession* session, std::string_view serviceOrigin,
                             std::string_view authorityPem, std::string_view certificatePem) {
  if (authorityPem.empty() || certificatePem.empty()) return false;
  const std::string origin(serviceOrigin);
  const std::unique_ptr<GUri, GUriUnref> uri(g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri || g_strcmp0(g_uri_get_scheme(uri.get()), "https") != 0 || g_uri_get_host(uri.get()) == nullptr) {
    return false;
  }
  const char* host = g_uri_get_host(uri.get());
  const int port = g_uri_get_port(uri.get());
  const auto authority = certificateFrom(authorityPem);
  const auto certificate = certificateFrom(certificatePem);
  if (!authority || !certificate) return false;
  // GUri reports a missing port as -1, which becomes 443 here; an origin ending in :8443 keeps
  // 8443.
  const auto identity =
      adopt(G_SOCKET_CONNECTABLE(g_network_address_new(host, static_cast<guint16>(port > 0 ? port : 443))));
  if (g_tls_certificate_verify(certificate.get(), identity.get(), authority.get()) != 0) return false;
  webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), host);
  return true;
}

}  // namespace vorlane::shell
