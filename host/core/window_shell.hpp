#pragma once

#include <memory>
#include <string_view>

#include "command.hpp"
#include "host_context.hpp"
#include "result.hpp"

namespace vorlane {

// The desktop window with the system web view and its event loop. One implementation per
// platform; toolkit handles stay in Impl.
class WindowShell {
 public:
  // The shell with its defaults: connects to the display, nothing shown yet.
  [[nodiscard]] static Result<std::shared_ptr<WindowShell>> create();

  // The origin this shell serves the page on: the only one the bridge answers and the view
  // may navigate to.
  [[nodiscard]] static std::string_view pageOrigin();

  // Opens the main window from `context`, serves the page and answers its calls through
  // `commands`, and returns when the window has closed.
  [[nodiscard]] Result<Unit> run(const HostContext& context, const CommandTable& commands);

  struct Impl;
  explicit WindowShell(std::unique_ptr<Impl> impl);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorlane
