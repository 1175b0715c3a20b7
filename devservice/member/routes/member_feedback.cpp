// member_feedback: the member's messages to customer support.
#include "member/member_settings.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  // Bytes bound the read; the limit itself is in characters.
  auto text = ctx.req.required("feedback", kFeedbackMaxChars * 4);
  if (utf8Length(text) > kFeedbackMaxChars) throw invalidParameter("feedback");
  auto id = addFeedback(ctx.db, member, text, ctx.now());
  ctx.service.log("feedback: member " + std::to_string(member) + " sent " + std::to_string(utf8Length(text)) +
                  " characters");
  return ApiReply::of({{"feedback_id", id}});
}

}  // namespace

void registerMemberFeedback(Router& router) { router["member_feedback/feedback_add"] = add; }

}  // namespace vorlane::dev
