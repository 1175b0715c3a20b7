#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "core/command.hpp"
#include "core/host_context.hpp"
#include "win.web_view.hpp"
#include "wv2.runtime.hpp"

namespace vorlane::shell {

// The one main window: settings from the host context (in logical pixels, scaled for the
// monitor it is on), the web view filling it, and the drag region's window commands.
class MainWindow {
 public:
  static Result<std::unique_ptr<MainWindow>> open(const HostContext& host, const CommandTable& commands,
                                                  const RuntimeInstall& runtime);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Once the window has closed: why it ended, if not because the user closed it.
  [[nodiscard]] Result<Unit> outcome() const;

 private:
  MainWindow(const HostContext& host, const CommandTable& commands);
  static LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void placeCentred();
  Result<Json> startDragging();
  Result<Json> toggleMaximize();
  void explainFailure();

  const HostContext& host_;
  const CommandTable& commands_;
  std::optional<StartFailure> startFailure_;
  bool userQuit_ = false;  // after the page kept failing
  CommandTable windowCommands_;
  HWND window_ = nullptr;
  std::unique_ptr<WebView> web_;
};

// The outer size of a window of style `style` whose client area is `width` × `height`
// logical pixels at `dpi`.
[[nodiscard]] SIZE frameSizeFor(int width, int height, UINT dpi, DWORD style);

}  // namespace vorlane::shell
