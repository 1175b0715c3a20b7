// Dev-only endpoints for messages: post a notice to a member, and read and send chat as any
// member (the simulator's chat screen and the send-chat command use them). Loopback only.
#include "infra/api_request.hpp"
#include "infra/dev_http.hpp"
#include "messages/chat.hpp"
#include "messages/wiring.hpp"
#include "web/pages.hpp"

namespace vorlane::dev {

namespace {

using StateHandler = std::function<void(const httplib::Request&, httplib::Response&, ServiceState&)>;

// Loopback only (posts as JSON from no other site), the database held, and a rule's failure
// turned into a plain JSON refusal.
httplib::Server::Handler guarded(ServiceState& state, StateHandler handler) {
  // Keeps a reference to `state` and owns the handler, so `state` must outlive the server that the
  // result is registered with.
  return [&state, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    // Comes before the lock and the body, so a refused request does not wait for the database.
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    if (req.method == "POST" && refusedDevPost(req, res, state)) return;
    try {
      // Held for the handler's whole run, so handlers use the database without locking it
      // themselves. Being inside the try, it is released before the catch writes its reply.
      std::lock_guard lock(state.dbMutex);
      handler(req, res, state);
    } catch (const ApiError& e) {
      // Rules in the chat code throw the same ApiError as the checks here. kNotFound gives 404,
      // kRefused gives 403, and the rest, such as a blank message, give 400.
      devReply(res,
               e.code() == kNotFound  ? 404
               : e.code() == kRefused ? 403
                                      : 400,
               {{"ok", false}, {"error", e.text(false)}});
    }
  };
}

json bodyOf(const httplib::Request& req) {
  // Parsing without exceptions returns a discarded value for bad JSON. A JSON exception would pass
  // by the catch in guarded, which takes ApiError alone.
  auto body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw ApiError(kBadRequest, "body must be a JSON object", "");
  return body;
}

// Lets callers send an id either way: 42 and " 42 " both give "42". A missing field, null, true or
// 1.5 gives "", so the caller decides whether empty is allowed.
std::string textOf(const json& body, const char* name) {
  if (!body.contains(name)) return "";
  const auto& v = body[name];
  if (v.is_string()) return trim(v.get<std::string>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return "";
}

// An empty optional id becomes 0, which ChatPeer takes as "no item". Text that is present must be
// a positive number, so "0" and "-3" are refused even for an optional id.
std::int64_t idOf(const std::string& text, const char* name, bool required) {
  if (text.empty() && !required) return 0;
  auto n = parseWholeNumber(text);
  if (!n || *n <= 0) throw ApiError(kBadRequest, std::string(name) + " must be an id", "");
  return *n;
}

void requireMember(ServiceState& state, std::int64_t member) {
  if (!state.db->scalar("SELECT 1 FROM members WHERE id = ?", {member})) {
    throw ApiError(kNotFound, "unknown member", "");
  }
}

// These keys match kCategories in the message center. A notice stored under another key would not
// show up in its summary or its lists.
bool isCategory(const std::string& type) {
  for (const char* key : {"system", "interaction", "activity", "mall", "community"}) {
    if (type == key) return true;
  }
  return false;
}

}  // namespace

void registerDevMessageEndpoints(httplib::Server& http, ServiceState& state) {
  // Not wrapped in guarded, since it reads no data and needs no lock, so it makes the loopback
  // check itself.
  http.Get("/app/chat", [](const httplib::Request& req, httplib::Response& res) {
    if (!fromLoopback(req)) return devReply(res, 403, {{"ok", false}, {"error", "loopback only"}});
    res.set_content(std::string(kAppChatPage), "text/html; charset=utf-8");
  });

  http.Post("/dev/notices",
            guarded(state, [](const httplib::Request& req, httplib::Response& res, ServiceState& state) {
              auto body = bodyOf(req);
              auto member = idOf(textOf(body, "member_id"), "member_id", true);
              auto category = textOf(body, "category");
              auto title = textOf(body, "title");
              auto preview = textOf(body, "preview");
              if (!isCategory(category))
                throw ApiError(kBadRequest, "category must be a message category", "");
              if (title.empty() && preview.empty())
                throw ApiError(kBadRequest, "title or preview is needed", "");
              // size() counts bytes, not characters: a title of 400 bytes holds 133 Hangul
              // syllables at 3 bytes each.
              if (title.size() > 400 || preview.size() > 4000) throw ApiError(kBadRequest, "too long", "");
              auto titleKo = textOf(body, "title_ko");
              auto previewKo = textOf(body, "preview_ko");
              requireMember(state, member);
              // An empty Korean text falls back to the main one, so Korean readers do not get a
              // blank notice. The row starts with unread 1, which is what the summary counts and
              // mark_read clears.
              state.db->exec(
                  "INSERT INTO notices (member_id, category, title_zh, title_ko, preview_zh, preview_ko, "
                  "created_at, unread) VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                  {member, category, title, titleKo.empty() ? title : titleKo, preview,
                   previewKo.empty() ? preview : previewKo, state.now()});
              auto id = state.db->lastInsertId();
              state.log("dev: notice " + std::to_string(id) + " posted to member " + std::to_string(member));
              devReply(res, 200, {{"ok", true}, {"id", std::to_string(id)}});
            }));

  http.Post("/dev/chat/send",
            guarded(state, [](const httplib::Request& req, httplib::Response& res, ServiceState& state) {
              auto body = bodyOf(req);
              auto from = idOf(textOf(body, "from_member_id"), "from_member_id", true);
              // Only the sender is checked here. openConversation checks the recipient when it has
              // to start a new conversation.
              requireMember(state, from);
              // Filled in field order: peer, key, itemId, saleScene.
              ChatPeer peer{idOf(textOf(body, "to_member_id"), "to_member_id", true),
                            textOf(body, "conversation_key"),
                            idOf(textOf(body, "items_id"), "items_id", false), textOf(body, "sale_scene")};
              ChatText text;
              text.message = textOf(body, "message");
              auto media = textOf(body, "media_url");
              if (!media.empty()) {
                // These are the two forms mediaUrl handles when the message is read: https is
                // passed through, and an /img/ path gets the service's origin in front.
                if (media.rfind("https://", 0) != 0 && media.rfind("/img/", 0) != 0)
                  throw ApiError(kBadRequest, "media_url must be an https address or an /img/ path", "");
                // The message text is still required with an image, because sendChatMessage
                // refuses a blank one.
                text.type = "image";
                text.mediaPath = media;
              }
              auto sent = sendChatMessage(*state.db, from, peer, text, state.now());
              state.log("dev: chat message " + std::to_string(sent.mId) + " sent as member " +
                        std::to_string(from));
              devReply(res, 200, {{"ok", true}, {"m_id", sent.mId}, {"conversation_key", sent.key}});
            }));

  http.Get("/dev/chat/conversations",
           guarded(state, [](const httplib::Request& req, httplib::Response& res, ServiceState& state) {
             auto member = idOf(trim(req.get_param_value("member_id")), "member_id", true);
             requireMember(state, member);
             auto korean = req.get_param_value("locale") == "ko";
             devReply(res, 200,
                      {{"items",
                        chatConversationList(*state.db, state.origin(), member, 60, korean, state.now())}});
           }));

  // Reads as the given member, with that member's side effects: the messages returned are marked
  // as read for them, and their unread count drops.
  http.Get("/dev/chat/messages",
           guarded(state, [](const httplib::Request& req, httplib::Response& res, ServiceState& state) {
             auto member = idOf(trim(req.get_param_value("member_id")), "member_id", true);
             requireMember(state, member);
             ChatPeer peer{idOf(trim(req.get_param_value("peer_member_id")), "peer_member_id", true),
                           trim(req.get_param_value("conversation_key")),
                           idOf(trim(req.get_param_value("items_id")), "items_id", false), ""};
             // Text that is not a number counts as 0, and a negative number is raised to 0 below.
             // Both lead to a full pull of up to 160 messages, while "12" asks for up to 100 after
             // message 12.
             auto since = parseWholeNumber(trim(req.get_param_value("since_m_id"))).value_or(0);
             devReply(res, 200,
                      pullChatMessages(*state.db, state.origin(), member, peer,
                                       std::max<std::int64_t>(since, 0), since > 0 ? 100 : 160, state.now()));
           }));
}

}  // namespace vorlane::dev
