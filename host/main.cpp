// vorlane-desktop: builds the host context, registers the page's commands and runs the
// main window. No command-line options and no settings of its own at run time.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/app_data.hpp"
#include "core/host_context.hpp"
#include "core/stack_thread.hpp"
#include "core/window_shell.hpp"
#include "embedded.hpp"
#include "services/services.hpp"

namespace {

constexpr int kFatalExit = 101;

[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "vorlane-desktop: %s\n", text.c_str());
  std::fflush(stderr);
  std::exit(kFatalExit);
}

int runHost() {
  using namespace vorlane;
  const ProductIdentity identity;

  // 1. The shell with its defaults.
  auto shell = WindowShell::create();
  if (!shell) fatal("error while running the application: " + shell.error().message);

  // 2-4. Link opening, HTTP forwarding, clipboard; 5. the session commands.
  CommandTable commands;
  services::registerServices(commands, services::ServicesOptions{
                                           .serviceOrigin = VORLANE_SERVICE_ORIGIN,
                                           .extraCaPem = std::string(embedded::extraCaPem()),
                                           .appDataDir = appDataDir(identity.identifier),
                                       });
  services::registerSessionCommands(commands);

  // 6. The context, on its own thread with a large stack.
  std::optional<Result<HostContext>> context;
  auto thread = runOnOwnStack(kContextStackBytes, [&context] {
    context = buildHostContext(HostOptions{
        .serviceOrigin = VORLANE_SERVICE_ORIGIN,
        .assets = embedded::pageAssets(),
        .pageOrigin = std::string(WindowShell::pageOrigin()),
        .devPage = VORLANE_DEV_PAGE != 0,
    });
  });
  if (!thread && thread.error().message == kThreadRefusal) fatal(std::string(kThreadRefusal));
  if (!thread) fatal("the generated context failed during creation: " + thread.error().message);
  if (!context || !*context) {
    fatal("the generated context failed during creation: " +
          (context ? context->error().message : std::string("no context")));
  }

  // 7. The main window until it closes.
  if (auto ran = shell.value()->run(context->value(), commands); !ran) {
    fatal("error while running the application: " + ran.error().message);
  }
  return 0;
}

}  // namespace

int main() {
  try {
    return runHost();
  } catch (const std::exception& e) {
    fatal(std::string("error while running the application: ") + e.what());
  } catch (...) {
    fatal("error while running the application");
  }
}
