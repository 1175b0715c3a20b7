#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "../core/result.hpp"

namespace vorlane::services {

using OpenDone = std::function<void(Result<Unit>)>;

// Platform opener (gio.opener.cpp). Both run from the UI thread and answer
// later on it, once the system has taken the request or refused it.
void launchDefaultHandler(const std::string& uri, OpenDone done);
void revealInFileManager(const std::string& path, OpenDone done);

// Test executable only: addresses given to the default handler are appended to `file`, one a
// line, and reported opened, instead of reaching the system. The release executable never calls it.
void recordOpenedUrlsTo(std::filesystem::path file);

// http, https, mailto and tel, any letter case; everything else stays closed. Also closed: an
// address holding a control character, and a mailto address with an attach or attachment field
// or a field whose decoded name holds a control character.
[[nodiscard]] bool isOpenableUrl(std::string_view url);

}  // namespace vorlane::services
