/*
 * Registers the commands by which a page drives HTTP exchanges held by a Forwarder. Each handler
 * checks its JSON arguments, passes the call on and answers through Reply, either at once or from
 * the forwarder's callback. The rid from http_fetch names the exchange in later commands. When
 * http_fetch also sends, the page has no rid until the reply's head arrives, so a table shared
 * with http_fetch_cancel maps the page's own ticket to it meanwhile.
 */
#include "forward_commands.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base64.hpp"
#include "json_args.hpp"
#include "utf8_text.hpp"

namespace vorlane::services {
namespace {

// A reply body up to this size comes whole with the send's answer: no further call for it.
constexpr std::size_t kInlineLimit = std::size_t{64} << 10;

// Page tickets of exchanges created and sent in one call, so the page can cancel one before it
// knows its handle.
class Tickets {
 public:
  // A ticket used twice points to the newer exchange; the older one can then no longer be reached
  // by ticket.
  void add(std::uint64_t ticket, std::uint64_t rid) {
    const std::lock_guard guard(mutex_);
    rids_[ticket] = rid;
  }
  void remove(std::uint64_t ticket) {
    const std::lock_guard guard(mutex_);
    rids_.erase(ticket);
  }
  // Returns a copy, so the lock is released before the caller acts on the rid.
  std::optional<std::uint64_t> find(std::uint64_t ticket) {
    const std::lock_guard guard(mutex_);
    const auto it = rids_.find(ticket);
    return it == rids_.end() ? std::nullopt : std::optional(it->second);
  }

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::uint64_t> rids_;
};

// A missing flag and one of another type, such as 1 or "true", both read as false without an
// error.
bool flagArg(const Json& args, const char* name) {
  const auto it = args.find(name);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Stops at the first bad argument and returns its error, so no exchange is created from a
// half-read request.
Result<ForwardRequest> parseRequest(const Json& args) {
  auto method = stringArg(args, "method");
  if (!method) return method.error();
  auto url = stringArg(args, "url");
  if (!url) return url.error();
  ForwardRequest request{std::move(method.value()), std::move(url.value()), {}, std::nullopt, std::nullopt};

  const auto headers = args.find("headers");
  if (headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return argumentError("headers", "a list of [name, value] pairs");
    // Pairs instead of an object keep the order of headers and allow a name to occur twice.
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return argumentError("headers", "a list of [name, value] pairs");
      }
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }

  const auto body = args.find("body");
  if (body != args.end() && !body->is_null()) {
    if (!body->is_string()) return argumentError("body", "base64 text or null");
    auto bytes = base64Decode(body->get_ref<const std::string&>());
    if (!bytes) return argumentError("body", "base64 text or null");
    request.body = std::move(*bytes);
  }
  // The body comes afterwards, as bytes through its path.
  if (const auto size = args.find("bodySize"); size != args.end() && !size->is_null()) {
    auto bytes = handleArg(args, "bodySize");
    // A body is either given whole or streamed; both together are refused.
    if (!bytes || request.body) return argumentError("bodySize", "a byte count, with no body given");
    request.streamedBodySize = bytes.value();
  }
  return request;
}

Json headToJson(const ResponseHead& head) {
  // Header bytes need not be valid UTF-8 while JSON text must be, so each text taken from the head
  // goes through headerText.
  Json headers = Json::array();
  for (const auto& [name, value] : head.headers)
    headers.push_back(Json::array({headerText(name), headerText(value)}));
  return Json{{"status", head.status},
              {"statusText", headerText(head.statusText)},
              {"url", headerText(head.url)},
              {"headers", std::move(headers)},
              {"bodyRid", head.bodyRid}};
}

// Adds "body" and "bodyPath" only when the head carries them, so the page has to test for each
// key.
Json answerJson(const ResponseHead& head) {
  Json answer = headToJson(head);
  // The whole body and its end marker, as a read would have given them.
  if (head.inlineBody) answer["body"] = base64Encode(*head.inlineBody, '\x01');
  if (!head.bodyToken.empty()) answer["bodyPath"] = std::string(kBodyPathPrefix) + head.bodyToken;
  return answer;
}

// Turns a Reply into the callback that send expects, passing an error on unchanged. Both
// http_fetch and http_fetch_send use it, so their answers have the same shape.
std::function<void(Result<ResponseHead>)> answerHead(Reply reply) {
  return [reply = std::move(reply)](Result<ResponseHead> head) {
    if (!head) return reply(head.error());
    reply(answerJson(head.value()));
  };
}

}  // namespace

void registerForwardCommands(CommandTable& table, std::shared_ptr<Forwarder> forwarder) {
  // The table and the handlers share ownership of the forwarder, which therefore lives as long as
  // any of them is kept.
  table.setBodyPaths(forwarder);
  auto tickets = std::make_shared<Tickets>();

  table.add("http_fetch", [forwarder, tickets](const Json& args, Reply reply) {
    auto request = parseRequest(args);
    if (!request) return reply(request.error());
    const bool streamed = request.value().streamedBodySize.has_value();
    const bool sendNow = flagArg(args, "send");
    std::optional<std::uint64_t> ticket;
    if (sendNow) {
      // The upload path is told only in this command's answer, but a sending call answers with the
      // response head, so the page could not deliver the body in time.
      if (streamed) return reply(argumentError("send", "false for a body sent through its path"));
      // The ticket is read before create, so a bad one is refused without leaving an exchange
      // behind.
      auto given = handleArg(args, "ticket");
      if (!given) return reply(given.error());
      ticket = given.value();
    }
    auto rid = forwarder->create(std::move(request.value()));
    if (!rid) return reply(rid.error());
    if (sendNow) {
      // Created and sent in one call: the answer is the send's.
      tickets->add(*ticket, rid.value());
      // The ticket is in the table before this call; added afterwards, it could outlive an answer
      // that came first and stay there for good.
      forwarder->send(
          rid.value(), SendOptions{.inlineLimit = kInlineLimit},
          [tickets, ticket = *ticket, done = answerHead(std::move(reply))](Result<ResponseHead> head) {
            // Removed before the page gets its answer, which brings the handle it can use from
            // then on.
            tickets->remove(ticket);
            done(std::move(head));
          });
      return;
    }
    if (streamed) {
      // begin is not called on this path; the answer is an object with the rid and the path for
      // the body, not the bare number given below.
      return reply(Json{{"rid", rid.value()},
                        {"bodyPath", std::string(kBodyPathPrefix) + forwarder->uploadToken(rid.value())}});
    }
    reply(Json(rid.value()));
    // After the answer, so waking the worker does not hold it up.
    forwarder->begin(rid.value());
  });

  table.add("http_fetch_send", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    // With "inline" true the limit is 64 << 10, or 65536 bytes; otherwise it is 0.
    const SendOptions options{.inlineLimit = flagArg(args, "inline") ? kInlineLimit : 0};
    forwarder->send(rid.value(), options, answerHead(std::move(reply)));
  });

  table.add("http_fetch_read_body", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->readBody(rid.value(), [reply](Result<BodyPiece> piece) {
      if (!piece) return reply(piece.error());
      const auto& bytes = piece.value().bytes;
      // The marker is 1 with the last piece and 0 before it, so the page knows the end without
      // another read.
      reply(Json(base64Encode(bytes, piece.value().end ? '\x01' : '\x00')));
    });
  });

  table.add("http_fetch_cancel", [forwarder, tickets](const Json& args, Reply reply) {
    // A ticket takes precedence: when one is present, "rid" is not looked at.
    if (args.is_object() && args.contains("ticket")) {
      const auto ticket = handleArg(args, "ticket");
      if (!ticket) return reply(ticket.error());
      // An unknown ticket is no error, since the send may have been answered while the cancel was
      // on its way. The answer is null either way.
      if (const auto rid = tickets->find(ticket.value())) forwarder->cancel(*rid);
      return reply(Json(nullptr));
    }
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->cancel(rid.value());
    reply(Json(nullptr));
  });

  // Passes the rid to cancelBody rather than cancel, and takes no ticket.
  table.add("http_fetch_cancel_body", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->cancelBody(rid.value());
    reply(Json(nullptr));
  });
}

}  // namespace vorlane::services
