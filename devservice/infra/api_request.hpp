#pragma once

#include <httplib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "infra/envelope.hpp"

namespace vorlane::dev {

struct UploadedFile {
  std::string field;
  std::string filename;
  std::string contentType;
  std::string content;
};

// One /v1 request read from any of its encodings: GET query, form post, form
// post with the same fields in the query, JSON {ra, params, key}, multipart.
struct ApiRequest {
  std::map<std::string, std::string> params;
  json jsonParams;  // the `params` value of a JSON post, as sent
  std::vector<UploadedFile> files;
  std::string token;  // `token` header, else `key`
  bool korean = false;

  bool has(const std::string& name) const;
  // Trimmed text; empty when missing. Longer than maxBytes fails the request.
  std::string text(const std::string& name, std::size_t maxBytes = 200) const;
  // Non-empty trimmed text or a 400 failure.
  std::string required(const std::string& name, std::size_t maxBytes = 200) const;
  // Whole number within [min, max]; fallback when missing or empty; else a 400 failure.
  std::int64_t integer(const std::string& name, std::int64_t fallback, std::int64_t min,
                       std::int64_t max) const;
  std::int64_t requiredId(const std::string& name) const;
  // Decimal amount within [0, max], rounded to cents; 0 when missing or empty; else a 400 failure.
  double price(const std::string& name, double max) const;
};

// Reads a request; throws ApiError (400) for a malformed body.
ApiRequest parseApiRequest(const httplib::Request& req);
// The same with a body read apart from the request (raw text, or multipart parts).
ApiRequest parseApiRequest(const httplib::Request& req, const std::string& body,
                           const httplib::MultipartFormDataMap& parts);

// Form/query text parsing, exposed for tests.
std::vector<std::pair<std::string, std::string>> parseUrlEncoded(const std::string& text);
std::optional<std::int64_t> parseWholeNumber(const std::string& text);
// Plain decimal notation only ("12", "12.50", ".5"): no sign, exponent, hex or words like "inf".
std::optional<double> parseDecimal(const std::string& text);
std::string trim(const std::string& text);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
bool isUtf8(std::string_view text);
// A NUL with shown characters on both sides; leading and trailing control characters are the caller's.
bool hasInnerNul(std::string_view text);

}  // namespace vorlane::dev
