// The binary itself: its ready line and the approve-qr and pay subcommands.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "test_paths.hpp"

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace because it
// has to name the C library's own variable, which the spawned processes get as their environment.
extern char** environ;

namespace {

using nlohmann::json;
using vorlane::dev::kBuildTlsDir;
using vorlane::dev::testing::kServiceBinary;

// Runs a command to completion and gives its exit code.
int run(std::vector<std::string> args) {
  // These pointers lead into the strings of args, so that vector must stay unchanged until the
  // spawn; the null pointer marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is taken as a path, with no PATH search. A failed start or a death by signal gives -1,
  // which lies outside the exit codes 0 to 255.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the real binary for each test with a new data folder and a free port, then learns that
// port from its standard output.
class ServiceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vorlane-devservice-cli-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dataDir_ = folder;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {kServiceBinary, "--port", "0", "--data", dataDir_.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or fgets would never see the end of the pipe and a
    // child that dies early would hang the test.
    close(out[1]);
    output_ = fdopen(out[0], "r");
    // Ready when it prints its address; log lines of the start (seeded data) may come first.
    const std::string prefix = "vorlane-devservice listening on https://127.0.0.1:";
    std::string text;
    char line[256] = {};
    while (text.rfind(prefix, 0) != 0) {
      // Other lines are dropped; if the output ends before the ready line, the test fails instead
      // of looping.
      ASSERT_NE(fgets(line, sizeof line, output_), nullptr) << "no ready line";
      text = line;
    }
    port_ = std::stoi(text.substr(prefix.size()));
  }

  void TearDown() override {
    // SetUp may have stopped before the spawn, leaving 0 here, and kill with 0 would signal the
    // test's own process group.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // The service must be gone before its data folder is removed.
      waitpid(pid_, &status, 0);
    }
    if (output_) fclose(output_);
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  std::unique_ptr<httplib::SSLClient> client() const {
    auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    // Trusting the build's own CA lets the certificate check stay on.
    cli->set_ca_cert_path((std::string(kBuildTlsDir) + "/ca.pem").c_str());
    cli->enable_server_certificate_verification(true);
    return cli;
  }

  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
  std::filesystem::path dataDir_;
};

TEST_F(ServiceProcess, ApproveQrSubcommandApprovesAPendingTicket) {
  auto cli = client();
  auto created =
      cli->Post("/v1/desktop_auth/create", "ra=1&client=windows", "application/x-www-form-urlencoded");
  ASSERT_TRUE(created);
  auto ticket = json::parse(created->body)["data"];

  auto port = std::to_string(port_);
  EXPECT_EQ(
      run({kServiceBinary, "approve-qr", "--port", port, "--qr", ticket["qr_content"], "--member", "2"}), 0);
  // This poll collects the session, and that is what makes the ticket consumed.
  auto status = cli->Post("/v1/desktop_auth/status",
                          "ra=1&ticket=" + ticket["ticket"].get<std::string>() +
                              "&poll_secret=" + ticket["poll_secret"].get<std::string>(),
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(status);
  auto data = json::parse(status->body)["data"];
  EXPECT_EQ(data["status"], "authenticated");
  EXPECT_EQ(data["userid"], "2");

  // Now consumed: a second approval is refused with a non-zero exit.
  EXPECT_NE(run({kServiceBinary, "approve-qr", "--port", port, "--qr", ticket["ticket"], "--member", "2"}),
            0);
}

TEST_F(ServiceProcess, DevEndpointsAnswerPlainJson) {
  auto cli = client();
  auto health = cli->Get("/dev/health");
  ASSERT_TRUE(health);
  // The whole body is compared: dev routes answer without the code and data wrapper of the /v1
  // routes.
  EXPECT_EQ(json::parse(health->body), json({{"ok", true}}));
  auto members = cli->Get("/dev/members");
  ASSERT_TRUE(members);
  auto list = json::parse(members->body);
  ASSERT_GE(list.size(), 30u);
  EXPECT_EQ(list[0], json({{"id", "1"}, {"name", "金美兰"}, {"phone", "13800000001"}}));
  // Nothing has been sent in this new process, so even a known member has no code.
  auto missing = cli->Get("/dev/sms/latest?phone=13800000001");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto page = cli->Get("/app/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("/dev/qr/approve"), std::string::npos);
}

TEST_F(ServiceProcess, PaySubcommandPaysAsTheAppOnce) {
  auto cli = client();
  // Gives the data part of the reply, or null JSON after recording a failed connection.
  auto form = [&](const std::string& path, const std::string& body, const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    auto res = cli->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    return res ? json::parse(res->body)["data"] : json();
  };
  form("/v1/desktop_auth/send_sms", "ra=1&phone=13800000001");
  auto sms = cli->Get("/dev/sms/latest?phone=13800000001");
  ASSERT_TRUE(sms);
  auto code = json::parse(sms->body)["code"].get<std::string>();
  auto token = form("/v1/desktop_auth/sms_login",
                    "ra=1&phone=13800000001&code=" + code + "&client=windows&locale=zh-Hans")["key"]
                   .get<std::string>();
  auto orders = cli->Get("/v1/member_order/order_list?state_type=1&curpage=1&page=10",
                         httplib::Headers{{"token", token}});
  ASSERT_TRUE(orders);
  // at(0) throws on an empty list, so the test relies on member 1 starting out with an order to
  // pay.
  auto paySn = json::parse(orders->body)["data"]["order_group_list"].at(0)["pay_sn"].get<std::string>();
  auto qr = form("/v1/desktop_payment/create", "ra=1&key=" + token + "&pay_sn=" + paySn, token)["qr_content"]
                .get<std::string>();

  auto port = std::to_string(port_);
  auto pay = [&](const std::string& how, const std::string& what, const std::string& member) {
    return run({kServiceBinary, "pay", "--port", port, how, what, "--member", member});
  };
  // The refusal must leave the code usable, since the next call pays with it. Exit code 1 is a
  // refused payment, 2 a wrong command line.
  EXPECT_EQ(pay("--qr", qr, "2"), 1) << "another member's order";
  EXPECT_EQ(pay("--qr", qr, "1"), 0);
  EXPECT_EQ(pay("--qr", qr, "1"), 1) << "a code pays once";
  EXPECT_EQ(
      form("/v1/member_order/sync_paid_order", "ra=1&key=" + token + "&pay_sn=" + paySn, token)["reason"],
      "not_pending");
  EXPECT_EQ(run({kServiceBinary, "pay", "--port", port, "--member", "1"}), 2) << "neither --qr nor --request";
}

TEST(ServiceCommandLine, RejectsUnknownOptions) {
  EXPECT_EQ(run({kServiceBinary, "--port", "notaport"}), 2);
  EXPECT_EQ(run({kServiceBinary, "--bogus"}), 2);
  // No service is started here; the 2 is for the missing --qr and --member.
  EXPECT_EQ(run({kServiceBinary, "approve-qr", "--port", "1"}), 2);
}

}  // namespace
