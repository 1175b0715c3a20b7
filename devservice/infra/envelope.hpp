#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace vorlane::dev {

using nlohmann::json;

// Failure codes the service answers inside the envelope (the HTTP status stays 200).
enum ApiCode : int {
  kOk = 0,
  kBadRequest = 400,
  kSignInRequired = 401,
  kRefused = 403,
  kNotFound = 404,
  kTooLarge = 413,
  kQueryTooLong = 414,
  kTooMany = 429,
  kServiceFault = 500,
  kNotImplemented = 501,
};

// A failure of one request, with its text in both languages; the dispatcher
// turns it into the error envelope in the request's language.
class ApiError : public std::runtime_error {
 public:
  ApiError(int code, std::string zh, std::string ko)
      : std::runtime_error(zh), code_(code), zh_(std::move(zh)), ko_(std::move(ko)) {}
  int code() const { return code_; }
  const std::string& text(bool korean) const { return korean ? ko_ : zh_; }

 private:
  int code_;
  std::string zh_;
  std::string ko_;
};

// The 400 answers for a request parameter, in both languages. In Korean the particle follows
// 매개변수, whose ending is known, not the name, whose reading is not.
inline ApiError invalidParameter(const std::string& name) {
  return ApiError(kBadRequest, "参数 " + name + " 无效", name + " 매개변수가 올바르지 않습니다");
}
inline ApiError missingParameter(const std::string& name) {
  return ApiError(kBadRequest, "缺少参数 " + name, name + " 매개변수가 없습니다");
}

// Pages needed for `total` rows, `size` to a page (0 without rows).
inline int pageCount(std::int64_t total, std::int64_t size) {
  return static_cast<int>((total + size - 1) / size);
}

// What a route answers: data, and for paged lists the paging fields.
struct ApiReply {
  json data = json::object();
  bool paged = false;
  bool hasMore = false;
  int pageTotal = 0;

  static ApiReply of(json data) { return ApiReply{std::move(data)}; }
  static ApiReply page(json data, bool hasMore, int pageTotal) {
    return ApiReply{std::move(data), true, hasMore, pageTotal};
  }
};

// The one place envelopes are built.
json successEnvelope(const ApiReply& reply);
json failureEnvelope(int code, const std::string& text);

}  // namespace vorlane::dev
