#pragma once

#include <string_view>

namespace vorlane::services {

// Headers a browser never lets a page set: framing, hop-by-hop and
// connection control, the cookies (the jar owns them) and what the client
// itself vouches for. Any case; `value` matters only for the method overrides.
[[nodiscard]] bool isForbiddenRequestHeader(std::string_view name, std::string_view value);

// CONNECT, TRACE and TRACK, which no page may send, in any case.
[[nodiscard]] bool isForbiddenMethod(std::string_view method);

}  // namespace vorlane::services
