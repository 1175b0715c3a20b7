#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/api_request.hpp"
#include "infra/db.hpp"

namespace vorlane::dev {

struct ServiceState;

// Larger images are refused; the service's own limit, not the client's.
constexpr std::size_t kMaxUploadBytes = 10 * 1024 * 1024;
// Images one publication may carry.
constexpr std::size_t kMaxPublishImages = 9;

struct ImageType {
  std::string mime;
  std::string ext;
};
// The image type read from the file's first bytes; none when it is no image we take.
std::optional<ImageType> sniffImage(const std::string& bytes);

// Checks the request's one file by content and size, stores it under the data folder with a
// service-made name and records it for the member and purpose ("used" or "life").
// Gives that name; throws ApiError for a missing, foreign or oversized file.
std::string storeUpload(Db& db, const ServiceState& service, std::int64_t member, const std::string& purpose,
                        const ApiRequest& req);

// The uploaded names a publication lists, checked to be the member's own unused uploads for
// that purpose, and marked used. Accepts a JSON list or a comma-separated text.
std::vector<std::string> claimUploads(Db& db, std::int64_t member, const std::string& purpose,
                                      const json& names);

// Photos shown for an item ("item") or a post ("life"), in order.
void attachPhotos(Db& db, const std::string& owner, std::int64_t ownerId,
                  const std::vector<std::string>& names);

std::string uploadUrl(const std::string& origin, const std::string& name);

// Serves stored uploads under /img/uploads/.
void registerUploadFiles(httplib::Server& http, ServiceState& state);

}  // namespace vorlane::dev
