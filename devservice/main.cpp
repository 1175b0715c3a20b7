#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server.hpp"

int main(int argc, char** argv) {
  vorlane::dev::ServiceOptions options;
  options.tlsDir = VORLANE_DEV_TLS_DIR;
  const char* home = std::getenv("HOME");
  options.dataDir = std::filesystem::path(home ? home : ".") / ".local/share/vorlane-devservice";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) options.port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
  }
  std::string error;
  auto service = vorlane::dev::Service::create(options, error);
  if (!service) {
    std::cerr << "vorlane-devservice: " << error << "\n";
    return 1;
  }
  int port = service->bind();
  if (port <= 0) {
    std::cerr << "vorlane-devservice: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  std::cout << "vorlane-devservice listening on https://127.0.0.1:" << port << std::endl;
  return service->listen() ? 0 : 1;
}
