#include "webdriver_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <utility>

extern char** environ;

namespace vorlane::testing {
namespace {

int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

bool pollUntil(const std::function<bool()>& ready, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

std::optional<WebDriverSession> WebDriverSession::start(const std::filesystem::path& binary,
                                                        std::string& failure) {
  const int port = freePort();
  const std::string portArg = "--port=" + std::to_string(port);
  const char* argv[] = {"WebKitWebDriver", portArg.c_str(), "--host=127.0.0.1", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "WebKitWebDriver", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    failure = "cannot start WebKitWebDriver";
    return std::nullopt;
  }
  WebDriverSession session(pid, port);
  const bool up = pollUntil(
      [&session] {
        try {
          return session.request("GET", "/status", nullptr, 5).value("ready", false);
        } catch (...) {
          return false;
        }
      },
      std::chrono::seconds(60));
  if (!up) {
    failure = "WebKitWebDriver did not answer";
    return std::nullopt;
  }
  const Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary.string()}, {"args", Json::array()}}}}}}}};
  const Json created = session.request("POST", "/session", capabilities, 300);
  if (!created.contains("sessionId")) {
    failure = "no session: " + created.dump();
    return std::nullopt;
  }
  session.session_ = created["sessionId"].get<std::string>();
  session.command("POST", "/timeouts", {{"script", 120000}});
  return session;
}

WebDriverSession::WebDriverSession(WebDriverSession&& other) noexcept
    : driver_(std::exchange(other.driver_, -1)), port_(other.port_), session_(std::move(other.session_)) {}

WebDriverSession::~WebDriverSession() {
  if (driver_ < 0) return;
  if (!session_.empty()) {
    try {
      request("DELETE", "/session/" + session_, nullptr, 60);
    } catch (...) {
    }
  }
  kill(driver_, SIGTERM);
  int status = 0;
  waitpid(driver_, &status, 0);
}

Json WebDriverSession::request(const std::string& method, const std::string& path, const Json& body,
                               long timeoutSeconds) const {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  std::unique_ptr<curl_slist, SlistFree> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  const std::string payload = body.is_null() ? std::string() : body.dump();
  std::string reply;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  if (method != "GET") curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
  if (const auto code = curl_easy_perform(curl.get()); code != CURLE_OK) {
    throw std::runtime_error(method + " " + path + ": " + curl_easy_strerror(code));
  }
  Json parsed = Json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) throw std::runtime_error("odd reply: " + reply);
  return parsed["value"];
}

Json WebDriverSession::command(const std::string& method, const std::string& path, const Json& body) const {
  return request(method, "/session/" + session_ + path, body, 300);
}

Json WebDriverSession::executeAsync(const std::string& script) const {
  return command("POST", "/execute/async", {{"script", script}, {"args", Json::array()}});
}

Json WebDriverSession::execute(const std::string& script) const {
  return command("POST", "/execute/sync", {{"script", script}, {"args", Json::array()}});
}

}  // namespace vorlane::testing
