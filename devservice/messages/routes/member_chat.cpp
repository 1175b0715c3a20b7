// member_chat: conversations between members, pulled and sent by the page.
#include "auth/members.hpp"
#include "infra/state.hpp"
#include "messages/chat.hpp"
#include "messages/wiring.hpp"

namespace vorlane::dev {

namespace {

// An omitted items_id becomes 0, meaning a conversation about no item. Whether key, peer and
// member fit together is left to findConversation.
ChatPeer peerOf(const ApiRequest& req) {
  ChatPeer peer;
  peer.peer = req.requiredId("peer_member_id");
  peer.key = req.text("conversation_key", 64);
  peer.itemId = req.integer("items_id", 0, 0, 1'000'000'000'000);
  peer.saleScene = req.text("sale_scene", 40);
  return peer;
}

// The client names only the item, and the peer is read from its row as the seller. Repeated calls
// return the same conversation_key, because openConversation finds the existing row first. No
// message is written, so the conversation stays out of both members' lists until one is sent.
ApiReply prepareTradeChat(Context& ctx) {
  auto me = ctx.requireMember();
  auto itemId = ctx.req.requiredId("items_id");
  auto scene = ctx.req.text("sale_scene", 40);
  auto row = ctx.db.prepare("SELECT member_id, common_id FROM items WHERE id = ?");
  row.bindAll({itemId});
  if (!row.step()) throw ApiError(kNotFound, "商品不存在", "상품을 찾을 수 없습니다");
  auto seller = row.i64(0);
  auto common = row.i64(1);
  // findConversation would refuse this too, but with a parameter error on a field the client never
  // sent.
  if (seller == me) throw ApiError(kBadRequest, "不能和自己聊天", "자신과는 대화할 수 없습니다");
  // The empty key makes the lookup go by member pair and item.
  auto conversation =
      openConversation(ctx.db, me, {seller, "", itemId, scene.empty() ? "personal_used" : scene}, ctx.now());
  return ApiReply::of({{"seller_member_id", std::to_string(seller)},
                       {"seller_member_name", chatMemberName(ctx.db, seller)},
                       {"seller_avatar", avatarUrl(ctx.service.origin(), seller)},
                       {"conversation_key", conversation.key},
                       {"items_id", std::to_string(itemId)},
                       {"items_commonid", std::to_string(common)}});
}

ApiReply activeConversation(Context& ctx) {
  auto me = ctx.requireMember();
  // Leaving the parameter out means 0, so it switches the flag off.
  auto active = ctx.req.integer("active", 0, 0, 1);
  setConversationActive(ctx.db, me, peerOf(ctx.req), active == 1);
  return ApiReply::of({{"active", active}});
}

ApiReply pull(Context& ctx) {
  auto me = ctx.requireMember();
  auto peer = peerOf(ctx.req);
  auto since = ctx.req.integer("since_m_id", 0, 0, 1'000'000'000'000);
  // A first load asks for more than a follow-up, 160 against 100. A limit in the request replaces
  // either.
  auto limit = ctx.req.integer("limit", since > 0 ? 100 : 160, 1, 200);
  return ApiReply::of(pullChatMessages(ctx.db, ctx.service.origin(), me, peer, since, limit, ctx.now()));
}

ApiReply send(Context& ctx) {
  auto me = ctx.requireMember();
  auto peer = peerOf(ctx.req);
  // Markup is kept as typed; readers strip it on display.
  ChatText text;
  // Wider than the message limit, which checkedChatMessage applies in characters after trimming.
  text.message = ctx.req.text("message", 16000);
  auto sent = sendChatMessage(ctx.db, me, peer, text, ctx.now());
  return ApiReply::of({{"m_id", sent.mId}, {"sent", 1}, {"conversation_key", sent.key}});
}

}  // namespace

// The two "support" routes serve the same conversations between members as the other two.
void registerMemberChat(Router& router) {
  router["member_chat/prepare_trade_chat"] = prepareTradeChat;
  router["member_chat/active_conversation"] = activeConversation;
  router["member_chat/pull_support_messages"] = pull;
  router["member_chat/send_support_message"] = send;
}

}  // namespace vorlane::dev
