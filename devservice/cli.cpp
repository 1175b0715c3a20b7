#include "cli.hpp"

#include <httplib.h>

#include <iostream>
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
    auto reply = nlohmann::json::parse(res->body, nullptr, false);
    auto error = reply.is_object() && reply.contains("error") ? reply["error"].dump() : res->body;
    std::cerr << "approve-qr: refused (" << res->status << "): " << error << "\n";
    return 1;
  }
  std::cout << "approve-qr: approved as member " << memberId << "\n";
  return 0;
}

}  // namespace vorlane::dev
