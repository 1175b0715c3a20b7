// The shell's lines go to the host's per-user log file, and to the system's debug output too, so
// a debugger or DebugView shows them even when the log's folder cannot be written.
#include "win.shell_log.hpp"

#include <windows.h>

#include <string>

#include "core/app_data.hpp"
#include "core/identity.hpp"
#include "core/log.hpp"
#include "win.text.hpp"

namespace vorlane::shell::log {
namespace {

void write(vorlane::log::Level severity, std::string_view level, std::string_view text) {
  vorlane::log::write(severity, text);
  const std::wstring line = toWide("vorlane-desktop " + std::string(level) + " " + std::string(text) + "\n");
  OutputDebugStringW(line.c_str());
}

}  // namespace

void info(std::string_view text) { write(vorlane::log::Level::info, "INFO ", text); }
void warning(std::string_view text) { write(vorlane::log::Level::warning, "WARN ", text); }
void error(std::string_view text) { write(vorlane::log::Level::error, "ERROR", text); }

std::filesystem::path file() { return appDataDir(ProductIdentity{}.identifier) / L"logs" / L"vorlane.log"; }

}  // namespace vorlane::shell::log
