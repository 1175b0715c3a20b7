/*
 * Pins TLS servers to one authority given as PEM. `fromPem` builds a chain engine whose only root
 * is that authority, `prepare` lets WinHTTP get past an authority it does not know, and `check`
 * then judges the server's certificate with the engine. A request that was prepared must also be
 * checked, since `prepare` has switched off WinHTTP's own refusal. Copies share one State, which
 * is not changed after it is built.
 */
#include "win.trust.hpp"

#include <wincrypt.h>

#include <cstddef>
#include <vector>

namespace vorlane::services::win {
namespace {

struct CertificateFree {
  void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};
using CertificatePtr = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

struct ChainFree {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

// Each failure carries the same leading text, with the step that failed in brackets.
Error untrusted(std::string_view detail) {
  return makeError(ErrorKind::platform, std::string(kUntrustedService) + " (" + std::string(detail) + ")");
}

}  // namespace

// Owns the Windows handles. The engine is freed before the store it was built on.
struct ServiceTrust::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (engine != nullptr) CertFreeCertificateChainEngine(engine);
    if (roots != nullptr) CertCloseStore(roots, 0);
  }
  CertificatePtr authority;
  HCERTSTORE roots = nullptr;
  HCERTCHAINENGINE engine = nullptr;
};

std::optional<ServiceTrust> ServiceTrust::fromPem(std::string_view pem) {
  if (pem.empty()) return std::nullopt;
  auto state = std::make_shared<State>();
  DWORD size = 0;
  const auto length = static_cast<DWORD>(pem.size());
  std::vector<BYTE> der;
  // The first call only reports the decoded size; the second fills the buffer. If either fails,
  // `der` stays empty and no engine is made.
  if (CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    der.resize(size);
    if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                              nullptr))
      der.clear();
  }
  if (!der.empty()) {
    state->authority.reset(
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  }
  state->roots = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (state->authority && state->roots != nullptr &&
      CertAddCertificateContextToStore(state->roots, state->authority.get(), CERT_STORE_ADD_ALWAYS,
                                       nullptr)) {
    CERT_CHAIN_ENGINE_CONFIG config{};
    // The size of the structure as it was when exclusive roots came (wine takes no other).
    config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
    // Chains may end only in this store, so the system's own roots do not count here.
    config.hExclusiveRoot = state->roots;
    if (!CertCreateCertificateChainEngine(&config, &state->engine)) state->engine = nullptr;
  }
  // An authority that cannot be read trusts nothing, so every request fails the check.
  return ServiceTrust(std::move(state));
}

void ServiceTrust::prepare(HINTERNET request) const {
  // Only the unknown authority is ignored: a wrong host name or an expired date still makes
  // WinHTTP fail the request.
  DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
}

Result<Unit> ServiceTrust::check(HINTERNET request, const std::wstring& host) const {
  if (state_->engine == nullptr) return untrusted("the authority could not be read");
  const CERT_CONTEXT* raw = nullptr;
  DWORD size = sizeof raw;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &size) || raw == nullptr) {
    return untrusted("no certificate");
  }
  // The query hands over a reference that the caller must free.
  const CertificatePtr server(raw);
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  // The chain must be valid for server authentication, so a certificate issued for another use is
  // refused.
  LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
  const CERT_CHAIN_CONTEXT* chainRaw = nullptr;
  // The certificate's own store holds the intermediates the server sent, which lets the engine
  // link the leaf to the root.
  if (!CertGetCertificateChain(state_->engine, server.get(), nullptr, server->hCertStore, &para, 0, nullptr,
                               &chainRaw)) {
    return untrusted("no chain");
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(chainRaw);
  // The policy check alone accepts a chain that stops short of a root: status and root too.
  if (chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR || chain->cChain == 0) {
    return untrusted("chain status " + std::to_string(chain->TrustStatus.dwErrorStatus));
  }
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  // Elements run from the server's certificate to the root, so the last one is the root.
  const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
  if (!CertCompareCertificate(X509_ASN_ENCODING, root->pCertInfo, state_->authority->pCertInfo)) {
    return untrusted("another root");
  }
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // The policy keeps a pointer into `host`, which must live until the check below has run. This is
  // where the name is compared.
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // The return value only says whether the check could be made; the verdict is in dwError.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) ||
      status.dwError != 0) {
    return untrusted("policy " + std::to_string(status.dwError));
  }
  return Unit{};
}

}  // namespace vorlane::services::win
