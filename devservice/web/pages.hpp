#pragma once

#include <string_view>

namespace vorlane::dev {

// The mobile-app simulator page, embedded at build time from web/app.html.
extern const std::string_view kAppPage;
// Its chat screen, from web/chat.html: read and answer as another member.
extern const std::string_view kAppChatPage;

// Its scan-to-pay screen, from web/pay.html: pay a payment QR code as a member.
extern const std::string_view kAppPayPage;

}  // namespace vorlane::dev
