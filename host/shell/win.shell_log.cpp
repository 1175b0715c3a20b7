// Until the host has its log file, the shell's lines go to the system's debug output (a
// debugger or DebugView shows them); the file they will go to is the host's per-user log.
#include "win.shell_log.hpp"

#include <windows.h>

#include <string>

#include "core/app_data.hpp"
#include "core/identity.hpp"
#include "win.text.hpp"

namespace vorlane::shell::log {
namespace {

void write(std::string_view level, std::string_view text) {
  const std::wstring line = toWide("vorlane-desktop " + std::string(level) + " " + std::string(text) + "\n");
  OutputDebugStringW(line.c_str());
}

}  // namespace

void info(std::string_view text) { write("INFO ", text); }
void warning(std::string_view text) { write("WARN ", text); }
void error(std::string_view text) { write("ERROR", text); }

std::filesystem::path file() { return appDataDir(ProductIdentity{}.identifier) / L"logs" / L"vorlane.log"; }

}  // namespace vorlane::shell::log
