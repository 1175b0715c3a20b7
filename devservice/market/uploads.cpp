/*
 * Takes a picture from an upload request to a file the service can show. storeUpload checks the
 * bytes, writes the file under the data folder and records it as unused; claimUploads marks it
 * used when the member publishes, and attachPhotos then ties the claimed names to the entry. The
 * name made at upload is what links the file, its uploads row and its photos row. uploadUrl builds
 * the path that the route of registerUploadFiles answers, so the two must change together.
 */
#include "market/uploads.hpp"

#include <filesystem>
#include <fstream>
#include <regex>

#include "infra/secrets.hpp"
#include "infra/state.hpp"

namespace vorlane::dev {

namespace {

// The whole name must match, which keeps out paths such as ".." and the .part files of
// storeUpload. A new extension in sniffImage has to be added here and in mimeOf as well, or its
// files would be stored but answered with 404.
const std::regex kStoredName(R"([0-9a-f]{32}\.(jpg|png|webp|gif|heic))");

// The length test must come first: compare throws when at lies past the end, while this way short
// or empty input simply gives false.
bool startsWith(const std::string& bytes, std::size_t at, std::string_view prefix) {
  return bytes.size() >= at + prefix.size() && bytes.compare(at, prefix.size(), prefix) == 0;
}

std::filesystem::path uploadFolder(const ServiceState& service) {
  return service.options.dataDir / "uploads";
}

// HEIC can be the fallback because the route checks the name against kStoredName first, which
// leaves no other extension.
std::string mimeOf(const std::string& name) {
  auto ext = name.substr(name.rfind('.') + 1);
  if (ext == "jpg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  return "image/heic";
}

ApiError notAnImage() {
  return ApiError(kBadRequest, "只能上传 JPG、PNG、WebP、GIF 或 HEIC 图片",
                  "JPG, PNG, WebP, GIF, HEIC 이미지만 올릴 수 있습니다");
}

}  // namespace

std::optional<ImageType> sniffImage(const std::string& bytes) {
  if (startsWith(bytes, 0, "\xFF\xD8\xFF")) return ImageType{"image/jpeg", "jpg"};
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n")) return ImageType{"image/png", "png"};
  if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")) return ImageType{"image/gif", "gif"};
  // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so they are skipped.
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageType{"image/webp", "webp"};
  // ISO base media file: a box size, "ftyp" and the major brand.
  if (startsWith(bytes, 4, "ftyp") && bytes.size() >= 12) {
    // Other formats, MP4 video among them, also carry "ftyp" at byte 4, so the brand at byte 8
    // decides.
    static const std::string_view kBrands[] = {"heic", "heix", "hevc", "hevx",
                                               "heim", "heis", "mif1", "msf1"};
    for (auto brand : kBrands) {
      if (startsWith(bytes, 8, brand)) return ImageType{"image/heic", "heic"};
    }
  }
  return std::nullopt;
}

std::string storeUpload(Db& db, const ServiceState& service, std::int64_t member, const std::string& purpose,
                        const ApiRequest& req) {
  const UploadedFile* file = nullptr;
  // If several parts are named "file", the last one is taken.
  for (const auto& f : req.files) {
    if (f.field == "file") file = &f;
  }
  if (!file) throw ApiError(kBadRequest, "没有收到图片文件", "이미지 파일이 없습니다");
  if (file->content.size() > kMaxUploadBytes) {
    throw ApiError(kBadRequest, "图片不能超过 10 MB", "이미지는 10MB를 넘을 수 없습니다");
  }
  // Content decides the type: a PNG sent as photo.jpg is stored with the extension png.
  auto type = sniffImage(file->content);
  if (!type) throw notAnImage();

  auto folder = uploadFolder(service);
  std::filesystem::create_directories(folder);
  // Our own name only: the client's file name never reaches a path.
  auto name = randomHex(16) + "." + type->ext;
  auto target = folder / name;
  // The bytes go to a temporary name in the same folder, and the block below closes the stream
  // before the rename, so the final name does not appear while the picture is still being written.
  auto partial = folder / (name + ".part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(file->content.data(), static_cast<std::streamsize>(file->content.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, target);
  // The row is added after the rename, so a failed write leaves no record of a missing file. The
  // column used is left to its default of 0, which claimUploads looks for.
  db.exec(
      "INSERT INTO uploads (name, member_id, purpose, mime, bytes, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      {name, member, purpose, type->mime, static_cast<std::int64_t>(file->content.size()), service.now()});
  return name;
}

std::vector<std::string> claimUploads(Db& db, std::int64_t member, const std::string& purpose,
                                      const json& names) {
  std::vector<std::string> list;
  auto add = [&list](std::string name) {
    name = trim(name);
    if (!name.empty()) list.push_back(std::move(name));
  };
  if (names.is_array()) {
    for (const auto& entry : names) {
      if (!entry.is_string()) throw invalidParameter("image_names");
      add(entry.get<std::string>());
    }
  } else if (names.is_string()) {
    std::string text = names.get<std::string>();
    std::size_t start = 0;
    // The bound includes text.size() so that the piece after a last comma is handled too.
    // "a.jpg,,b.jpg" gives three pieces, and add drops the empty one, leaving two names; an empty
    // text gives an empty list.
    while (start <= text.size()) {
      auto comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      add(text.substr(start, comma - start));
      start = comma + 1;
    }
  } else if (!names.is_null()) {
    throw invalidParameter("image_names");
  }
  if (list.size() > kMaxPublishImages) {
    throw ApiError(kBadRequest, "最多 9 张图片", "이미지는 최대 9장입니다");
  }
  // The conditions sit in the UPDATE itself, so checking and marking are one step. A name listed
  // twice fails on its second turn, because the first has already set used to 1.
  for (const auto& name : list) {
    // Each upload is the member's own and used once.
    if (db.exec("UPDATE uploads SET used = 1 WHERE name = ? AND member_id = ? AND purpose = ? AND used = 0",
                {name, member, purpose}) != 1) {
      throw ApiError(kBadRequest, "图片无效或已使用，请重新上传",
                     "이미지가 올바르지 않거나 이미 사용되었습니다");
    }
  }
  return list;
}

// Positions start at 1 and follow the order of names. A second call for an entry that already has
// photos would collide with its position 1 in the primary key.
void attachPhotos(Db& db, const std::string& owner, std::int64_t ownerId,
                  const std::vector<std::string>& names) {
  std::int64_t position = 0;
  for (const auto& name : names) {
    db.exec("INSERT INTO photos (owner, owner_id, position, name) VALUES (?, ?, ?, ?)",
            {owner, ownerId, ++position, name});
  }
}

std::string uploadUrl(const std::string& origin, const std::string& name) {
  return origin + "/img/uploads/" + name;
}

void registerUploadFiles(httplib::Server& http, ServiceState& state) {
  http.Get(R"(/img/uploads/([^/]+))", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    if (!std::regex_match(name, kStoredName)) {
      res.status = 404;
      return;
    }
    std::ifstream in(uploadFolder(state) / name, std::ios::binary);
    if (!in) {
      res.status = 404;
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(bytes), mimeOf(name));
  });
}

}  // namespace vorlane::dev
