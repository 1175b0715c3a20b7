// desktop_auth: the SMS code and QR ticket life cycles, and sessions.
#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Drives the SMS and QR routes through the fixture's HTTP helpers and moves the service's time
// with advance() instead of waiting, so the lifetimes set in adjust() are the numbers the tests
// count against.
class AuthContract : public ServiceTest {
 protected:
  // Set here so the tests don't hang on the service's defaults: 61 seconds clears the resend
  // interval, 301 outlives a code and 120 ends a ticket.
  void adjust(ServiceOptions& options) override {
    options.smsTtlSeconds = 300;
    options.smsIntervalSeconds = 60;
    options.qrTtlSeconds = 120;
  }

  // EXPECT_EQ records a wrong status without stopping, and a body without a code gives an empty
  // string.
  std::string latestCode(const std::string& phone) {
    auto [status, body] = dev("GET", "/dev/sms/latest?phone=" + phone);
    EXPECT_EQ(status, 200) << body;
    return body.value("code", "");
  }

  json smsLogin(const std::string& phone, const std::string& code) {
    return postForm(
        "/v1/desktop_auth/sms_login",
        {{"phone", phone}, {"code", code}, {"client", "macos"}, {"locale", "ko"}, {"lang", "ko"}});
  }

  json create() { return postForm("/v1/desktop_auth/create", {{"client", "windows"}}); }
  // Takes the data object of create()'s reply, not the whole reply. An empty secret means the
  // ticket's own poll_secret, so a test of a missing secret has to post the form itself.
  json status(const json& ticket, const std::string& secret = "") {
    return postForm("/v1/desktop_auth/status",
                    {{"ticket", ticket["ticket"].get<std::string>()},
                     {"poll_secret", secret.empty() ? ticket["poll_secret"].get<std::string>() : secret}});
  }
  // The qr argument may be the whole qr_content or the bare ticket; the tests use both.
  int approve(const std::string& qr, const std::string& member) {
    return dev("POST", "/dev/qr/approve", {{"qr", qr}, {"member_id", member}}).first;
  }
};

TEST_F(AuthContract, SmsCodeSignsInOnceWithTheSignInFields) {
  // The number goes in with country code, space and dashes and comes back as the bare 11 digits,
  // the form the later calls use.
  auto sent = postForm("/v1/desktop_auth/send_sms", {{"phone", "+86 138-0000-0002"}});
  ASSERT_EQ(sent["code"], 0) << sent;
  EXPECT_EQ(sent["data"]["phone"], "13800000002");
  // This is the resend interval of 60 seconds, not the code's lifetime of 300.
  EXPECT_EQ(sent["data"]["sms_time"], 60);
  auto code = latestCode("13800000002");
  ASSERT_EQ(code.size(), 6u);

  // A space in the middle, as in 123 456, must not spoil the code.
  auto spaced = code.substr(0, 3) + " " + code.substr(3);
  auto reply = smsLogin("13800000002", spaced);
  ASSERT_EQ(reply["code"], 0) << reply;
  const auto& data = reply["data"];
  EXPECT_EQ(data["userid"], "2");
  EXPECT_EQ(data["usermobile"], "13800000002");
  EXPECT_EQ(data["truename"], "朴志勇");
  EXPECT_FALSE(data["username"].get<std::string>().empty());
  // rfind from position 0 tests for a prefix: the avatar must be an absolute address on this
  // test's own port.
  EXPECT_EQ(
      data["useravatar"].get<std::string>().rfind("https://127.0.0.1:" + std::to_string(port_) + "/img/", 0),
      0u);
  EXPECT_GE(data["key"].get<std::string>().size(), 32u);

  // The code is used up.
  expectFailure(smsLogin("13800000002", code), 400);
}

TEST_F(AuthContract, SmsFailures) {
  expectFailure(postForm("/v1/desktop_auth/send_sms", {{"phone", "12800000001"}}), 400);
  expectFailure(postForm("/v1/desktop_auth/send_sms", {}), 400);
  expectFailure(smsLogin("13800000003", "123456"), 400);  // nothing sent yet

  ASSERT_EQ(postForm("/v1/desktop_auth/send_sms", {{"phone", "13800000003"}})["code"], 0);
  // No time has passed since the first send, so the 60-second interval refuses this one.
  expectFailure(postForm("/v1/desktop_auth/send_sms", {{"phone", "13800000003"}}), 429);
  expectFailure(smsLogin("13800000003", "12"), 400);
  auto code = latestCode("13800000003");
  // Picks digits sure to differ from the real code, even when that happens to be 000000.
  auto wrong = code == "000000" ? "111111" : "000000";
  for (int i = 0; i < 5; ++i) expectFailure(smsLogin("13800000003", wrong), 400);
  // Five wrong tries burn the code even for the right digits.
  expectFailure(smsLogin("13800000003", code), 400);

  // One second past the interval, so a new code may be sent. That code has its own 300 seconds,
  // and the 301 further down put it past its end.
  advance(61);
  ASSERT_EQ(postForm("/v1/desktop_auth/send_sms", {{"phone", "13800000003"}})["code"], 0);
  auto fresh = latestCode("13800000003");
  advance(301);
  expectFailure(smsLogin("13800000003", fresh), 400);  // expired
}

TEST_F(AuthContract, UnknownPhoneBecomesANewMember) {
  auto token = signIn("13912340000");
  ASSERT_FALSE(token.empty());
  auto members = dev("GET", "/dev/members").second;
  bool found = false;
  for (const auto& m : members) found = found || m["phone"] == "13912340000";
  EXPECT_TRUE(found);
}

TEST_F(AuthContract, SessionTokenIsAcceptedInTheHeaderAndAsKey) {
  auto token = signIn("13800000001");
  EXPECT_EQ(get("/v1/member_message_center/summary", {}, token)["code"], 0);
  EXPECT_EQ(get("/v1/member_message_center/summary", {{"key", token}})["code"], 0);
  EXPECT_EQ(postJson("/v1/member_favorites/favorites_check", {{"items_ids", "1001"}}, token)["code"], 0);

  expectFailure(get("/v1/member_message_center/summary"), 401);
  expectFailure(get("/v1/member_message_center/summary", {}, "not-a-token"), 401);
  // A valid token with one character added must fail, so matching its beginning is not enough.
  expectFailure(get("/v1/member_message_center/summary", {}, token + "x"), 401);

  // Each sign-in gets its own token.
  EXPECT_NE(signIn("13800000004"), token);
}

TEST_F(AuthContract, MemberEndpointsNeedASession) {
  // The fields are filled in so that the 401 answers the missing session and not a missing field.
  const std::vector<std::pair<std::string, Fields>> endpoints = {
      {"/v1/member_favorites/favorites_check", {{"items_ids", "1001"}}},
      {"/v1/member_favorites/favorites_add", {{"items_id", "1001"}}},
      {"/v1/member_favorites/favorites_del", {{"fav_id", "1001"}}},
      {"/v1/member_inform/inform_add",
       {{"reason", "x"}, {"content_type", "personal_used"}, {"content_id", "1001"}}},
      {"/v1/member_ugc_block/block_add", {{"target_author_id", "7"}}},
      {"/v1/member_message_center/summary", {}},
  };
  for (const auto& [path, fields] : endpoints) {
    SCOPED_TRACE(path);
    expectFailure(postForm(path, fields), 401);
  }
}

TEST_F(AuthContract, QrTicketApprovedInTheAppSignsInOnceThenReadsConsumed) {
  auto created = create();
  ASSERT_EQ(created["code"], 0) << created;
  auto ticket = created["data"];
  for (const auto* field : {"ticket", "poll_secret", "qr_content"}) {
    EXPECT_FALSE(ticket[field].get<std::string>().empty()) << field;
  }
  EXPECT_EQ(ticket["expires_in"], 120);

  auto pending = dev("GET", "/dev/qr/pending").second;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["ticket"], ticket["ticket"]);
  // The poll secret belongs to the client that created the ticket; the approving side must not see
  // it.
  EXPECT_FALSE(pending[0].contains("poll_secret"));

  advance(20);
  auto first = status(ticket);
  EXPECT_EQ(first["data"]["status"], "pending");
  // 120 seconds less the 20 that passed.
  EXPECT_EQ(first["data"]["expires_in"], 100);

  ASSERT_EQ(approve(ticket["qr_content"], "3"), 200);
  // This poll collects the session and uses up the ticket, so its reply is kept: the next poll
  // says consumed and carries no key.
  auto signedIn = status(ticket)["data"];
  EXPECT_EQ(signedIn["status"], "authenticated");
  EXPECT_EQ(signedIn["userid"], "3");
  auto token = signedIn["key"].get<std::string>();
  EXPECT_EQ(get("/v1/member_message_center/summary", {}, token)["code"], 0);

  EXPECT_EQ(status(ticket)["data"]["status"], "consumed");
  EXPECT_FALSE(status(ticket)["data"].contains("key"));
  EXPECT_EQ(approve(ticket["ticket"], "3"), 409);
  EXPECT_TRUE(dev("GET", "/dev/qr/pending").second.empty());
}

TEST_F(AuthContract, QrTicketExpiresAndCancels) {
  auto expiring = create()["data"];
  // Exactly the lifetime and not a second more: a ticket has already expired at 120.
  advance(120);
  auto expired = status(expiring)["data"];
  EXPECT_EQ(expired["status"], "expired");
  EXPECT_EQ(expired["expires_in"], 0);
  EXPECT_EQ(approve(expiring["ticket"], "1"), 409);

  auto cancelled = create()["data"];
  auto reply =
      postForm("/v1/desktop_auth/cancel", {{"ticket", cancelled["ticket"].get<std::string>()},
                                           {"poll_secret", cancelled["poll_secret"].get<std::string>()}});
  EXPECT_EQ(reply["code"], 0);
  EXPECT_EQ(status(cancelled)["data"]["status"], "cancelled");
  EXPECT_EQ(approve(cancelled["qr_content"], "1"), 409);

  // Approved but not yet collected: cancelling still wins.
  auto approved = create()["data"];
  ASSERT_EQ(approve(approved["ticket"], "1"), 200);
  postForm("/v1/desktop_auth/cancel", {{"ticket", approved["ticket"].get<std::string>()},
                                       {"poll_secret", approved["poll_secret"].get<std::string>()}});
  EXPECT_EQ(status(approved)["data"]["status"], "cancelled");
}

TEST_F(AuthContract, QrTicketRefusesWrongSecretsAndBadInput) {
  auto ticket = create()["data"];
  // A wrong secret gives 404, as an unknown ticket does further down; leaving the secret out gives
  // 400.
  expectFailure(status(ticket, "0000"), 404);
  expectFailure(postForm("/v1/desktop_auth/status", {{"ticket", ticket["ticket"].get<std::string>()}}), 400);
  expectFailure(postForm("/v1/desktop_auth/cancel",
                         {{"ticket", ticket["ticket"].get<std::string>()}, {"poll_secret", "x"}}),
                404);
  expectFailure(postForm("/v1/desktop_auth/create", {{"client", "linux"}}), 400);
  // The refused calls, a cancel with a wrong secret among them, must leave the ticket as it was.
  EXPECT_EQ(status(ticket)["data"]["status"], "pending");

  EXPECT_EQ(approve("vorlane://desktop-login?ticket=nope", "1"), 404);
  EXPECT_EQ(approve(ticket["ticket"], "99999"), 404);
  EXPECT_EQ(dev("POST", "/dev/qr/approve", {{"qr", ticket["ticket"]}}).first, 400);
  EXPECT_EQ(status(ticket)["data"]["status"], "pending");
}

}  // namespace
}  // namespace vorlane::dev::testing
