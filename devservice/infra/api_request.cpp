/*
 * Turns an HTTP request in any accepted encoding into one flat map of text parameters plus
 * uploaded files, a token and a language flag. parseApiRequest reads the query first and the body
 * second, so body values replace query values of the same name, and it sends each one through put,
 * which enforces the size limits. Handlers then read the map through the ApiRequest methods, where
 * text does the trimming, length and character checks that the typed readers build on. Bad input
 * ends in an ApiError, while the free parsing functions report failure through their return value.
 */
#include "infra/api_request.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "infra/json_input.hpp"

namespace vorlane::dev {

namespace {

constexpr std::size_t kMaxParams = 200;
constexpr std::size_t kMaxValueBytes = 20000;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes '+' as a space and %XX as one byte: %E5 gives 14 * 16 + 5 = 229. An incomplete or
// non-hex escape such as "%4" or "%zz" is kept as written. The bytes may form invalid UTF-8, which
// ApiRequest::text catches later.
std::string decodeComponent(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

ApiError badBody() { return ApiError(kBadRequest, "请求格式不正确", "요청 형식이 올바르지 않습니다"); }

// Gives JSON values the text form a form post would have: 12 becomes "12" and null becomes empty.
// Arrays and objects are kept as JSON text.
std::string jsonToText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return value.dump();
}

void put(std::map<std::string, std::string>& params, std::string name, std::string value) {
  if (value.size() > kMaxValueBytes || name.size() > 100) throw badBody();
  // Overwrites an earlier value, so the last one put wins. The count is checked afterwards, so
  // that repeating a name costs nothing and only a 201st distinct name fails.
  params[std::move(name)] = std::move(value);
  if (params.size() > kMaxParams) throw badBody();
}

std::string queryOf(const std::string& target) {
  auto q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

}  // namespace

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    auto lead = byte(0);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                         : lead >= 0xe0 && lead <= 0xef ? 3
                         : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                        : 0;
    // Must come before the continuation bytes are read: a text cut off after E4 B8 announces three
    // bytes but has two, and byte(2) would read past its end.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xc0) != 0x80) return false;
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xe0 && byte(1) < 0xa0) || (lead == 0xed && byte(1) > 0x9f) ||
        (lead == 0xf0 && byte(1) < 0x90) || (lead == 0xf4 && byte(1) > 0x8f)) {
      return false;
    }
    i += length;
  }
  return true;
}

bool hasInnerNul(std::string_view text) {
  // The cast matters where char is signed: bytes of Chinese or Korean text would be negative there
  // and count as not shown.
  auto shown = [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; };
  auto first = std::find_if(text.begin(), text.end(), shown);
  auto last = std::find_if(text.rbegin(), text.rend(), shown).base();
  // last points one past the final shown character. With none shown, first is the end and last the
  // beginning, so the comparison fails and nothing is searched. "a\0b" gives true, "\0ab\0" false.
  return first < last && std::find(first, last, '\0') != last;
}

// Keeps order and repeated names: "a=1&&b" gives a with "1" and b with empty text, while "=x" is
// dropped for lack of a name.
std::vector<std::pair<std::string, std::string>> parseUrlEncoded(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto amp = text.find('&', start);
    if (amp == std::string::npos) amp = text.size();
    std::string_view part(text.data() + start, amp - start);
    if (!part.empty()) {
      auto eq = part.find('=');
      // Splitting comes before decoding, so an encoded %26 or %3D stays part of its value.
      auto name = decodeComponent(part.substr(0, eq));
      auto value = eq == std::string_view::npos ? std::string() : decodeComponent(part.substr(eq + 1));
      if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    start = amp + 1;
  }
  return out;
}

std::optional<std::int64_t> parseWholeNumber(const std::string& text) {
  std::int64_t value = 0;
  auto t = trim(text);
  if (t.empty()) return std::nullopt;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use, so the pointer check is what rejects
  // "12a"; ec covers overflow. "-5" is accepted, "+5" is not.
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

std::optional<double> parseDecimal(const std::string& text) {
  auto t = trim(text);
  auto point = t.find('.');
  // Requires a digit, so that "." alone fails; the next test refuses other characters and a second
  // point, as in "1.2.3".
  bool digits = t.find_first_of("0123456789") != std::string::npos;
  if (!digits || t.find_first_not_of("0123456789.") != std::string::npos ||
      (point != std::string::npos && t.find('.', point + 1) != std::string::npos)) {
    return std::nullopt;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

ApiRequest parseApiRequest(const httplib::Request& req) { return parseApiRequest(req, req.body, req.files); }

// Only the body and the parts come from the arguments; method, query and headers are still read
// from req.
ApiRequest parseApiRequest(const httplib::Request& req, const std::string& body,
                           const httplib::MultipartFormDataMap& parts) {
  ApiRequest out;
  for (auto& [name, value] : parseUrlEncoded(queryOf(req.target))) put(out.params, name, value);

  if (req.method == "POST") {
    auto type = req.get_header_value("Content-Type");
    for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type.rfind("application/json", 0) == 0) {
      auto value = parseJsonInput(body);
      if (value.is_discarded() || !value.is_object()) throw badBody();
      // Of the top-level fields only key and params are read. A key inside params is put later and
      // replaces this one.
      if (value.contains("key")) put(out.params, "key", jsonToText(value["key"]));
      if (value.contains("params")) {
        out.jsonParams = value["params"];
        if (out.jsonParams.is_object()) {
          for (auto& [name, value] : out.jsonParams.items()) put(out.params, name, jsonToText(value));
        } else if (!out.jsonParams.is_null()) {
          throw badBody();
        }
      }
    } else if (type.rfind("multipart/form-data", 0) == 0) {
      for (const auto& [name, part] : parts) {
        // A part without a filename is an ordinary field; one with a filename goes to files and
        // does not appear in params.
        if (part.filename.empty()) {
          put(out.params, name, part.content);
        } else {
          out.files.push_back({name, part.filename, part.content_type, part.content});
        }
      }
    } else if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
      // Body fields win over the same names repeated in the query.
      for (auto& [name, value] : parseUrlEncoded(body)) put(out.params, name, value);
    } else if (!body.empty()) {
      // An unlisted content type is refused only when there is a body, so an empty POST with its
      // fields in the query still works.
      throw badBody();
    }
  }
  out.params.erase("ra");

  out.token = trim(req.get_header_value("token"));
  if (out.token.empty()) {
    auto key = out.params.find("key");
    if (key != out.params.end()) out.token = trim(key->second);
  }
  // Removed once the token is settled, even if the header supplied it, so handlers do not see key
  // as a parameter.
  out.params.erase("key");

  auto locale = out.text("locale", 20);
  // lang counts only when locale is missing or blank. "ko" and "ko-KR" both select Korean;
  // anything else leaves the flag false.
  if (locale.empty()) locale = out.text("lang", 20);
  out.korean = locale.rfind("ko", 0) == 0;
  return out;
}

bool ApiRequest::has(const std::string& name) const { return params.count(name) != 0; }

std::string ApiRequest::text(const std::string& name, std::size_t maxBytes) const {
  auto it = params.find(name);
  if (it == params.end()) return "";
  auto value = trim(it->second);
  // Counts bytes after trimming, not characters: at three bytes each, 66 Chinese characters fit
  // into the default 200.
  if (value.size() > maxBytes) {
    throw ApiError(kBadRequest, "参数 " + name + " 过长", name + " 매개변수가 너무 깁니다");
  }
  // Stored as sent, such a text would show as replacement marks or end early wherever it is read.
  if (!isUtf8(value) || hasInnerNul(value)) {
    throw ApiError(kBadRequest, "参数 " + name + " 含有无效字符",
                   name + " 매개변수에 올바르지 않은 문자가 있습니다");
  }
  return value;
}

std::string ApiRequest::required(const std::string& name, std::size_t maxBytes) const {
  auto value = text(name, maxBytes);
  if (value.empty()) {
    throw missingParameter(name);
  }
  return value;
}

std::int64_t ApiRequest::integer(const std::string& name, std::int64_t fallback, std::int64_t min,
                                 std::int64_t max) const {
  auto value = text(name, 30);
  // The fallback is returned without a range check, so a caller can pass one outside [min, max] to
  // recognise a missing value.
  if (value.empty()) return fallback;
  auto number = parseWholeNumber(value);
  if (!number || *number < min || *number > max) {
    throw invalidParameter(name);
  }
  return *number;
}

std::int64_t ApiRequest::requiredId(const std::string& name) const {
  // Called for its failure on missing or blank input; the 0 passed to integer below is therefore
  // not returned.
  required(name, 30);
  return integer(name, 0, 1, INT64_MAX);
}

double ApiRequest::price(const std::string& name, double max) const {
  auto value = text(name, 32);
  if (value.empty()) return 0;
  auto number = parseDecimal(value);
  // No lower bound is needed, since parseDecimal accepts no sign.
  if (!number || *number > max) throw invalidParameter(name);
  // Rounds to the nearest cent: 12.346 becomes 1235 / 100 = 12.35.
  return std::round(*number * 100) / 100;
}

}  // namespace vorlane::dev
