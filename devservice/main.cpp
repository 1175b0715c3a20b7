// Command line of the dev service; everything else lives in server.cpp and its parts.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "cli.hpp"
#include "infra/server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: vorlane-devservice [--port N] [--data DIR] [--tls DIR] [--reset]\n"
    "                          [--qr-ttl SECONDS] [--sms-ttl SECONDS] [--sms-interval SECONDS]\n"
    "       vorlane-devservice approve-qr --port N --qr <qr content or ticket id> --member <member id>\n"
    "                          [--tls DIR]\n"
    "       vorlane-devservice send-chat --port N --from <member id> --to <member id> --message TEXT\n"
    "                          [--key <conversation key>] [--item <item id>] [--media <image address>] "
    "[--tls DIR]\n"
    "       vorlane-devservice post-notice --port N --member <member id> --category <system|interaction|\n"
    "                          activity|mall|community> --title TEXT [--preview TEXT] [--title-ko TEXT]\n"
    "                          [--preview-ko TEXT] [--tls DIR]\n"
    "       vorlane-devservice pay --port N --member <member id> (--qr <payment QR content> |\n"
    "                          --request <pending payment id>) [--tls DIR]\n";

// Not an owner: main sets it just before installing the signal handlers and clears it once
// listen() returns, while the service still exists.
vorlane::dev::Service* running = nullptr;

void onSignal(int) {
  if (running) running->stop();
}

// Reads a whole decimal number within min..max, or nothing. std::stoi throws on text without a
// number and on overflow, and the catch turns both into an empty result.
std::optional<int> number(const std::string& text, int min, int max) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    // Comparing used with the length refuses trailing text: "80x" parses as 80 but uses 2 of its 3
    // characters.
    if (used == text.size() && value >= min && value <= max) return value;
  } catch (...) {
  }
  return std::nullopt;
}

// Exit code 2 marks a bad command line, while main returns 1 when the service cannot be created,
// bound or served.
int usageError(const std::string& message) {
  std::cerr << "vorlane-devservice: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vorlane::dev::ServiceOptions options;
  options.tlsDir = vorlane::dev::kBuildTlsDir;
  const char* home = std::getenv("HOME");
  options.dataDir = std::filesystem::path(home ? home : ".") / ".local/share/vorlane-devservice";

  // These commands have options of their own that the loop below would refuse as unknown, so they
  // leave first, with the command word still in args.
  if (!args.empty() && (args[0] == "send-chat" || args[0] == "post-notice" || args[0] == "pay")) {
    return vorlane::dev::devPostCommand(args, vorlane::dev::kBuildTlsDir);
  }
  // One loop parses both the server's options and those of approve-qr. This flag decides which set
  // is known, so --reset after approve-qr is a usage error, as --qr is without it.
  bool approve = !args.empty() && args[0] == "approve-qr";
  std::string qr;
  std::string member;
  for (std::size_t i = approve ? 1 : 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    // Moves i onto the value it returns, so the loop's own ++i then steps past it. As the last
    // word has nothing after it, the result is empty and i stays put.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // Accepts 0 to 2,592,000 seconds (30 days) and leaves the target at its earlier value when the
    // text is missing or out of range.
    auto seconds = [&](int& target) {
      auto v = value();
      auto n = v ? number(*v, 0, 86400 * 30) : std::nullopt;
      if (!n) return false;
      target = *n;
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--port") {
      auto v = value();
      auto n = v ? number(*v, 0, 65535) : std::nullopt;
      if (!n) return usageError("--port needs a port number");
      // The cast loses nothing, since number() has already held the value to 0..65535.
      options.port = static_cast<std::uint16_t>(*n);
    } else if (arg == "--tls") {
      auto v = value();
      if (!v) return usageError("--tls needs a folder");
      options.tlsDir = *v;
    } else if (!approve && arg == "--data") {
      auto v = value();
      if (!v) return usageError("--data needs a folder");
      options.dataDir = *v;
    } else if (!approve && arg == "--reset") {
      options.reset = true;
    } else if (!approve && arg == "--qr-ttl") {
      if (!seconds(options.qrTtlSeconds)) return usageError("--qr-ttl needs seconds");
    } else if (!approve && arg == "--sms-ttl") {
      if (!seconds(options.smsTtlSeconds)) return usageError("--sms-ttl needs seconds");
    } else if (!approve && arg == "--sms-interval") {
      if (!seconds(options.smsIntervalSeconds)) return usageError("--sms-interval needs seconds");
    } else if (approve && arg == "--qr") {
      auto v = value();
      if (!v) return usageError("--qr needs a QR content or ticket id");
      qr = *v;
    } else if (approve && arg == "--member") {
      auto v = value();
      if (!v) return usageError("--member needs a member id");
      member = *v;
    } else {
      return usageError("unknown option " + arg);
    }
  }

  if (approve) {
    // Catches an option left out as well as one given an empty string, because both strings start
    // empty.
    if (qr.empty() || member.empty()) return usageError("approve-qr needs --qr and --member");
    // Runs after the whole loop, so --tls counts wherever it stood on the command line; the
    // command's result becomes the exit code.
    return vorlane::dev::approveQrCommand(options.port, options.tlsDir / "ca.pem", qr, member);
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
  running = service.get();
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // Prints the port that bind() returned rather than options.port, which may be 0. std::endl
  // flushes, so a program reading the output through a pipe sees the line before listen() blocks.
  std::cout << "vorlane-devservice listening on https://127.0.0.1:" << port << std::endl;
  bool ok = service->listen();
  running = nullptr;
  return ok ? 0 : 1;
}
