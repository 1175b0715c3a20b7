#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace vorlane::dev {

// What the routes accept per kind of body: uploads carry one photo; forms and
// JSON carry texts of a few thousand characters at most.
constexpr std::size_t kMaxUploadBody = 16 * 1024 * 1024;
constexpr std::size_t kMaxTextBody = 1024 * 1024;

struct RequestBody {
  std::string raw;                      // every kind but multipart
  httplib::MultipartFormDataMap parts;  // multipart
};

// Reads a /v1 POST body through the server's reader within its kind's limit.
// Throws ApiError: 413 when too large, 400 when the multipart framing is broken.
// `res` carries the status the reader leaves on refusal; the caller replaces it.
RequestBody readRequestBody(const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader);

}  // namespace vorlane::dev
