// The window shell on Win32 with WebView2: the main window when the runtime is installed, a
// notice offering it when it is not.
#include <objbase.h>
#include <windows.h>

#include <string>

#include "core/win.ui_thread.hpp"
#include "core/window_shell.hpp"
#include "win.main_window.hpp"
#include "win.no_runtime.hpp"
#include "win.shell_log.hpp"
#include "win.text.hpp"
#include "wv2.runtime.hpp"

namespace vorlane {
namespace {

// A reserved name that never leaves the machine; every request to it is answered by the shell.
constexpr std::string_view kPageOrigin = "https://vorlane.localhost";

}  // namespace

struct WindowShell::Impl {
  bool comReady = false;
  ~Impl() {
    if (comReady) CoUninitialize();
  }
};

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowShell::~WindowShell() = default;

std::string_view WindowShell::pageOrigin() { return kPageOrigin; }

Result<std::shared_ptr<WindowShell>> WindowShell::create() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (auto attached = win::attachUiThread(); !attached) return attached.error();
  auto impl = std::make_unique<Impl>();
  // The web view's objects live in this thread's single-threaded apartment.
  impl->comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  return std::make_shared<WindowShell>(std::move(impl));
}

Result<Unit> WindowShell::run(const HostContext& context, const CommandTable& commands) {
  const shell::log::Stopwatch search;
  const auto runtime = shell::findRuntime();
  if (!runtime) {
    shell::log::warning("start: no WebView2 runtime found (" + std::to_string(search.ms()) + " ms)");
    shell::explainMissingRuntime(commands);
    return Unit{};
  }
  shell::log::info("start: WebView2 runtime " +
                   shell::toUtf8(runtime->version.empty() ? L"(version unknown)" : runtime->version) +
                   " found " + runtime->foundBy + " in " + shell::toUtf8(runtime->folder.wstring()) + " (" +
                   std::to_string(search.ms()) + " ms)");
  auto window = shell::MainWindow::open(context, commands, *runtime);
  if (!window) return window.error();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return window.value()->outcome();
}

}  // namespace vorlane
