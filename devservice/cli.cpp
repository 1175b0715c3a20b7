#include "cli.hpp"

#include <httplib.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

namespace vorlane::dev {

int approveQrCommand(std::uint16_t port, const std::filesystem::path& caFile, const std::string& qr,
                     const std::string& memberId) {
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(caFile.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  nlohmann::json body = {{"qr", qr}, {"member_id", memberId}};
  auto res = client.Post("/dev/qr/approve", body.dump(), "application/json");
  if (!res) {
    std::cerr << "approve-qr: no answer from https://127.0.0.1:" << port << " ("
              << httplib::to_string(res.error()) << ")\n";
    return 2;
  }
  if (res->status != 200) {
    // With exceptions turned off, a reply that is not JSON parses to a discarded value.
    // is_object() is then false and the raw body is printed instead.
    auto reply = nlohmann::json::parse(res->body, nullptr, false);
    auto error = reply.is_object() && reply.contains("error") ? reply["error"].dump() : res->body;
    std::cerr << "approve-qr: refused (" << res->status << "): " << error << "\n";
    return 1;
  }
  std::cout << "approve-qr: approved as member " << memberId << "\n";
  return 0;
}

namespace {

// Shared exchange behind the devPostCommand subcommands; what is the prefix of each printed
// message. A 200 reply that is not JSON still counts as success and is printed as it came.
int postJson(std::uint16_t port, const std::filesystem::path& caFile, const std::string& path,
             const nlohmann::json& body, const std::string& what) {
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(caFile.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  auto res = client.Post(path, body.dump(), "application/json");
  if (!res) {
    std::cerr << what << ": no answer from https://127.0.0.1:" << port << " ("
              << httplib::to_string(res.error()) << ")\n";
    return 2;
  }
  auto reply = nlohmann::json::parse(res->body, nullptr, false);
  if (res->status != 200) {
    auto error = reply.is_object() && reply.contains("error") ? reply["error"].dump() : res->body;
    std::cerr << what << ": refused (" << res->status << "): " << error << "\n";
    return 1;
  }
  std::cout << what << ": " << (reply.is_discarded() ? res->body : reply.dump()) << "\n";
  return 0;
}

}  // namespace

// Parses the pairs, builds the request for the subcommand and sends it only when no option is left
// over. args must not be empty, since at(0) throws otherwise.
int devPostCommand(const std::vector<std::string>& args, const std::filesystem::path& defaultTlsDir) {
  const std::string& command = args.at(0);
  std::map<std::string, std::string> options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      std::cerr << command << ": expected --option value pairs, got " << args[i] << "\n";
      return 2;
    }
    // The next argument is taken as the value even when it starts with dashes, and a repeated
    // option keeps its last value. For --port 8443 this stores port = 8443 and the extra increment
    // skips the value.
    options[args[i].substr(2)] = args[i + 1];
    ++i;
  }
  // Removes the option it returns, so whatever remains in the map at the end is unknown to the
  // command. A missing option gives an empty string, which goes into the body as it is.
  auto take = [&](const char* name) {
    auto it = options.find(name);
    if (it == options.end()) return std::string();
    auto value = it->second;
    options.erase(it);
    return value;
  };
  int port = 0;
  try {
    // A missing or non-numeric port makes stoi throw; port then stays 0 and the range check below
    // reports it.
    port = std::stoi(take("port"));
  } catch (...) {
  }
  if (port <= 0 || port > 65535) {
    std::cerr << command << ": --port needs the running service's port\n";
    return 2;
  }
  auto tls = take("tls");
  std::filesystem::path caFile = (tls.empty() ? defaultTlsDir : std::filesystem::path(tls)) / "ca.pem";
  nlohmann::json body;
  std::string path;
  if (command == "send-chat") {
    path = "/dev/chat/send";
    body = {{"from_member_id", take("from")},  {"to_member_id", take("to")}, {"message", take("message")},
            {"conversation_key", take("key")}, {"items_id", take("item")},   {"media_url", take("media")}};
  } else if (command == "post-notice") {
    path = "/dev/notices";
    body = {{"member_id", take("member")},  {"category", take("category")},
            {"title", take("title")},       {"preview", take("preview")},
            {"title_ko", take("title-ko")}, {"preview_ko", take("preview-ko")}};
  } else if (command == "pay") {
    // As the app: a scanned payment QR content, or a code from the member's pending list.
    path = "/dev/pay";
    auto qr = take("qr");
    auto request = take("request");
    // True when both are given or both are missing, so exactly one passes. Both were taken
    // beforehand, which keeps them out of the unknown option check.
    if (qr.empty() == request.empty()) {
      std::cerr << "pay: needs either --qr or --request\n";
      return 2;
    }
    body = {{"member_id", take("member")}};
    if (qr.empty()) {
      body["request"] = request;
    } else {
      body["qr"] = qr;
    }
  } else {
    std::cerr << "unknown command " << command << "\n";
    return 2;
  }
  if (!options.empty()) {
    std::cerr << command << ": unknown option --" << options.begin()->first << "\n";
    return 2;
  }
  return postJson(static_cast<std::uint16_t>(port), caFile, path, body, command);
}

}  // namespace vorlane::dev
