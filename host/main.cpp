// vorlane-desktop: builds the host context, registers the page's commands and runs the
// main window. No command-line options and no settings of its own at run time.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/app_data.hpp"
#include "core/host_context.hpp"
#include "core/log.hpp"
#include "core/stack_thread.hpp"
#include "core/window_shell.hpp"
#include "embedded.hpp"
#include "services/services.hpp"

namespace {

constexpr int kFatalExit = 101;

#ifdef _WIN32
constexpr std::string_view kPlatform = "Windows";
#else
constexpr std::string_view kPlatform = "Linux";
#endif

// Ends the process with the fatal exit code. The log gets the text passed through safeText while
// stderr gets it as given; std::exit does not unwind the stack, so locals of runHost such as the
// shell are not destroyed.
[[noreturn]] void fatal(const std::string& text) {
  vorlane::log::error("exit " + std::to_string(kFatalExit) + ": " + vorlane::log::safeText(text));
  vorlane::log::stop();
  std::fprintf(stderr, "vorlane-desktop: %s\n", text.c_str());
  std::fflush(stderr);
  std::exit(kFatalExit);
}

// A step that reports failure ends in fatal, which does not return, so later steps use earlier
// results without another check and 0 is the one value returned.
int runHost() {
  using namespace vorlane;
  const ProductIdentity identity;
  log::start(log::defaultLogFile(identity.identifier));
  log::info("start: " + std::string(identity.productName) + " " + std::string(identity.version) + " on " +
            std::string(kPlatform) + ", service origin " + VORLANE_SERVICE_ORIGIN);

  // 1. The shell with its defaults.
  log::Stopwatch step;
  auto shell = WindowShell::create();
  if (!shell) fatal("error while running the application: " + shell.error().message);
  log::info("start: shell ready in " + std::to_string(step.ms()) + " ms");

  // 2-4. Link opening, HTTP forwarding, clipboard; 5. the session commands.
  CommandTable commands;
  step = log::Stopwatch();
  // The table is filled before the window runs because run receives it together with the finished
  // context.
  services::registerServices(commands, services::ServicesOptions{
                                           .serviceOrigin = VORLANE_SERVICE_ORIGIN,
                                           .extraCaPem = std::string(embedded::extraCaPem()),
                                           .appDataDir = appDataDir(identity.identifier),
                                       });
  services::registerSessionCommands(commands);
  log::info("start: services registered in " + std::to_string(step.ms()) + " ms");

  // 6. The context, on its own thread with a large stack.
  step = log::Stopwatch();
  // Filled in by the lambda below. Staying empty (nothing was assigned) is told apart from holding
  // a failed Result, and the two give different messages.
  std::optional<Result<HostContext>> context;
  // The lambda writes to a local by reference and the result is read right afterwards, so this
  // depends on runOnOwnStack returning only after the lambda has finished.
  auto thread = runOnOwnStack(kContextStackBytes, [&context] {
    context = buildHostContext(HostOptions{
        .serviceOrigin = VORLANE_SERVICE_ORIGIN,
        .assets = embedded::pageAssets(),
        .pageOrigin = std::string(WindowShell::pageOrigin()),
        .devPage = VORLANE_DEV_PAGE != 0,
    });
  });
  // A refused thread is recognised by its message text and is reported without the context prefix.
  if (!thread && thread.error().message == kThreadRefusal) fatal(std::string(kThreadRefusal));
  if (!thread) fatal("the generated context failed during creation: " + thread.error().message);
  if (!context || !*context) {
    fatal("the generated context failed during creation: " +
          (context ? context->error().message : std::string("no context")));
  }

  log::info("start: context built in " + std::to_string(step.ms()) + " ms");

  // 7. The main window until it closes.
  if (auto ran = shell.value()->run(context->value(), commands); !ran) {
    fatal("error while running the application: " + ran.error().message);
  }
  log::info("exit 0: the window closed");
  log::stop();
  return 0;
}

}  // namespace

int main() {
  // Exceptions that leave runHost on this thread get the same log line and exit code as reported
  // errors.
  try {
    return runHost();
  } catch (const std::exception& e) {
    fatal(std::string("error while running the application: ") + e.what());
  } catch (...) {
    fatal("error while running the application");
  }
}
