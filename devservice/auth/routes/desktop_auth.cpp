// desktop_auth: SMS code sign-in and QR sign-in tickets.
#include "auth/members.hpp"
#include "auth/qr_tickets.hpp"
#include "auth/sms_outbox.hpp"
#include "auth/wiring.hpp"

namespace vorlane::dev {

namespace {

// Built afresh from the service options, so sending and verifying a code work with the same
// lifetime and interval.
SmsRules smsRules(const Context& ctx) {
  SmsRules rules;
  rules.ttlSeconds = ctx.service.options.smsTtlSeconds;
  rules.intervalSeconds = ctx.service.options.smsIntervalSeconds;
  return rules;
}

// Send and login both go through this, so a code sent to "+86 138..." is found again when the user
// later types the bare 11 digits.
std::string requirePhone(const Context& ctx) {
  auto phone = normalisePhone(ctx.req.required("phone", 40));
  if (phone.empty())
    throw ApiError(kBadRequest, "手机号码格式不正确", "휴대폰 번호 형식이 올바르지 않습니다");
  return phone;
}

// Optional when absent; otherwise one of the two desktop kinds.
std::string clientKind(const Context& ctx, bool required) {
  auto client = ctx.req.text("client", 20);
  if (client.empty() && !required) return "unknown";
  if (client != "windows" && client != "macos") {
    throw invalidParameter("client");
  }
  return client;
}

// The id and the poll secret must both match. A wrong secret reads as not found, like an unknown
// id, and the status returned already has expiry applied.
TicketView requireTicket(Context& ctx) {
  auto ticket = ctx.req.required("ticket", 100);
  auto secret = ctx.req.required("poll_secret", 200);
  auto view = findTicket(ctx.db, ticket, secret, ctx.now());
  if (!view) throw ApiError(kNotFound, "登录二维码不存在", "로그인 QR 코드를 찾을 수 없습니다");
  return *view;
}

ApiReply sendSms(Context& ctx) {
  auto phone = requirePhone(ctx);
  auto rules = smsRules(ctx);
  auto code = sendSmsCode(ctx.db, phone, rules, ctx.now());
  // The outbox: a person reads the code here or from /dev/sms/latest.
  ctx.service.log("sms: code " + code + " for " + phone + " (valid " + std::to_string(rules.ttlSeconds) +
                  " s)");
  // sms_time is at least 1, so with an interval option of 0 the client still gets a positive wait.
  return ApiReply::of(
      {{"phone", phone}, {"sms_time", std::max(1, rules.intervalSeconds)}, {"expires_in", rules.ttlSeconds}});
}

ApiReply smsLogin(Context& ctx) {
  auto phone = requirePhone(ctx);
  std::string code;
  // Separators a user types or pastes are dropped, so "12 34-56" becomes 123456. The length is
  // then tested on the digits alone.
  for (char c : ctx.req.required("code", 40)) {
    if (c >= '0' && c <= '9') code += c;
  }
  if (code.size() < 4 || code.size() > 6) {
    throw ApiError(kBadRequest, "验证码格式不正确", "인증번호 형식이 올바르지 않습니다");
  }
  // Read before the code is verified, so a bad client value is refused without spending a try.
  auto client = clientKind(ctx, false);
  // Not in a transaction: a wrong try must stay counted.
  verifySmsCode(ctx.db, phone, code, smsRules(ctx), ctx.now());
  // Opened only after the code was accepted. Registering the member and opening the session are
  // committed together, once the reply has been built.
  Transaction signIn(ctx.db);
  auto member = memberForPhone(ctx.db, phone, ctx.now());
  auto token = createSession(ctx.db, member, client, ctx.now());
  auto reply = signInReply(ctx.db, ctx.service.origin(), member, token);
  signIn.commit();
  ctx.service.log("auth: member " + std::to_string(member) + " signed in by sms");
  return ApiReply::of(std::move(reply));
}

// Unlike SMS sign-in, client is required here, because it is stored on the ticket and later copied
// into the session.
ApiReply createQr(Context& ctx) {
  auto ticket = createTicket(ctx.db, clientKind(ctx, true), ctx.service.options.qrTtlSeconds, ctx.now());
  return ApiReply::of({{"ticket", ticket.ticket},
                       {"poll_secret", ticket.pollSecret},
                       {"qr_content", ticket.qrContent},
                       {"expires_in", ticket.expiresIn}});
}

// The poll that finds an approved ticket opens the session itself. Its reply keeps the status
// "authenticated" and gains the sign-in fields, while the stored row already says "consumed".
ApiReply qrStatus(Context& ctx) {
  auto view = requireTicket(ctx);
  json data = {{"status", view.status}, {"expires_in", view.expiresIn}};
  if (view.status == "authenticated" && view.memberId) {
    // The session is handed out once; later polls read "consumed".
    Transaction tx(ctx.db);
    auto token = createSession(ctx.db, *view.memberId, view.client, ctx.now());
    data.update(signInReply(ctx.db, ctx.service.origin(), *view.memberId, token));
    // Shares the transaction with createSession, so a session isn't committed while its ticket can
    // still be redeemed.
    setTicketStatus(ctx.db, view.ticket, "consumed");
    tx.commit();
    ctx.service.log("auth: member " + std::to_string(*view.memberId) + " signed in by qr");
  }
  return ApiReply::of(std::move(data));
}

// Can be repeated: a ticket already consumed, expired or cancelled is left as it is, and the reply
// names that status.
ApiReply cancelQr(Context& ctx) {
  auto view = requireTicket(ctx);
  if (view.status == "pending" || view.status == "authenticated") {
    setTicketStatus(ctx.db, view.ticket, "cancelled");
    view.status = "cancelled";
  }
  return ApiReply::of({{"status", view.status}});
}

}  // namespace

// The keys are the paths clients call. Assigning a key twice replaces the earlier handler without
// an error.
void registerDesktopAuth(Router& router) {
  router["desktop_auth/send_sms"] = sendSms;
  router["desktop_auth/sms_login"] = smsLogin;
  router["desktop_auth/create"] = createQr;
  router["desktop_auth/status"] = qrStatus;
  router["desktop_auth/cancel"] = cancelQr;
}

}  // namespace vorlane::dev
