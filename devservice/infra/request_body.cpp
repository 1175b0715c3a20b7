#include "infra/request_body.hpp"

#include "infra/envelope.hpp"

namespace vorlane::dev {

namespace {

ApiError tooLarge() { return ApiError(kTooLarge, "请求内容过大", "요청 내용이 너무 큽니다"); }
ApiError malformed() { return ApiError(kBadRequest, "请求格式不正确", "요청 형식이 올바르지 않습니다"); }

}  // namespace

RequestBody readRequestBody(const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
  RequestBody body;
  bool over = false;
  bool read = false;
  // The reader parses multipart by the same test, and calls the matching receiver only.
  if (req.is_multipart_form_data()) {
    std::size_t total = 0;
    bool unnamed = false;
    auto current = body.parts.end();
    read = reader(
        [&](const httplib::MultipartFormData& part) {
          if (part.name.empty()) {
            unnamed = true;
            return false;
          }
          current = body.parts.emplace(part.name, part);
          return true;
        },
        [&](const char* data, std::size_t size) {
          total += size;
          if (total > kMaxUploadBody) over = true;
          // Keep reading past the limit so the client gets the answer, not a reset.
          if (!over && current != body.parts.end()) current->second.content.append(data, size);
          return true;
        });
    if (unnamed) throw malformed();
  } else {
    read = reader([&](const char* data, std::size_t size) {
      if (body.raw.size() + size > kMaxTextBody) over = true;
      if (!over) body.raw.append(data, size);
      return true;
    });
  }
  if (over || (!read && res.status == 413)) throw tooLarge();
  if (!read) throw malformed();
  return body;
}

}  // namespace vorlane::dev
