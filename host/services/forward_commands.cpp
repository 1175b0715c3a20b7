#include "forward_commands.hpp"

#include "base64.hpp"
#include "json_args.hpp"
#include "utf8_text.hpp"

namespace vorlane::services {
namespace {

Result<ForwardRequest> parseRequest(const Json& args) {
  auto method = stringArg(args, "method");
  if (!method) return method.error();
  auto url = stringArg(args, "url");
  if (!url) return url.error();
  ForwardRequest request{std::move(method.value()), std::move(url.value()), {}, std::nullopt};

  const auto headers = args.find("headers");
  if (headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return argumentError("headers", "a list of [name, value] pairs");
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
  return request;
}

Json headToJson(const ResponseHead& head) {
  Json headers = Json::array();
  for (const auto& [name, value] : head.headers)
    headers.push_back(Json::array({headerText(name), headerText(value)}));
  return Json{{"status", head.status},
              {"statusText", headerText(head.statusText)},
              {"url", headerText(head.url)},
              {"headers", std::move(headers)},
              {"bodyRid", head.bodyRid}};
}

}  // namespace

void registerForwardCommands(CommandTable& table, std::shared_ptr<Forwarder> forwarder) {
  table.add("http_fetch", [forwarder](const Json& args, Reply reply) {
    auto request = parseRequest(args);
    if (!request) return reply(request.error());
    auto rid = forwarder->create(std::move(request.value()));
    if (!rid) return reply(rid.error());
    reply(Json(rid.value()));
    // After the answer, so waking the worker does not hold it up.
    forwarder->begin(rid.value());
  });

  table.add("http_fetch_send", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->send(rid.value(), [reply](Result<ResponseHead> head) {
      if (!head) return reply(head.error());
      reply(headToJson(head.value()));
    });
  });

  table.add("http_fetch_read_body", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->readBody(rid.value(), [reply](Result<BodyPiece> piece) {
      if (!piece) return reply(piece.error());
      const auto& bytes = piece.value().bytes;
      reply(Json(base64Encode(bytes, piece.value().end ? '\x01' : '\x00')));
    });
  });

  table.add("http_fetch_cancel", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->cancel(rid.value());
    reply(Json(nullptr));
  });

  table.add("http_fetch_cancel_body", [forwarder](const Json& args, Reply reply) {
    const auto rid = handleArg(args, "rid");
    if (!rid) return reply(rid.error());
    forwarder->cancelBody(rid.value());
    reply(Json(nullptr));
  });
}

}  // namespace vorlane::services
