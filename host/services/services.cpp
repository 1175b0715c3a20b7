/*
 * Connects page commands to the system's link opener, file manager and clipboard, and sets up HTTP
 * forwarding. The handlers here read a string from the JSON arguments, stop at the first failure
 * with its error, and answer success with JSON null. Each path through them replies once, either
 * directly or from the launch callback.
 */
#include "services.hpp"

#include "clipboard.hpp"
#include "forward_commands.hpp"
#include "json_args.hpp"
#include "opener.hpp"

namespace vorlane::services {
namespace {

void registerOpener(CommandTable& table) {
  table.add("opener_open_url", [](const Json& args, Reply reply) {
    auto url = stringArg(args, "url");
    if (!url) return reply(url.error());
    // The page never names a program; letting it pick one would let it start anything.
    if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
      // A null `with` counts as absent; any other value, even an empty string, ends here.
      return reply(makeError(ErrorKind::refused, "opening with a chosen program is not allowed"));
    }
    if (!isOpenableUrl(url.value())) {
      return reply(makeError(ErrorKind::refused, "only http, https, mailto and tel links can be opened"));
    }
    // The callback keeps its own copy of reply, so it can answer after this handler has returned.
    launchDefaultHandler(url.value(), [reply](Result<Unit> done) {
      if (!done) return reply(done.error());
      reply(Json(nullptr));
    });
  });

  table.add("opener_reveal_item", [](const Json& args, Reply reply) {
    auto path = stringArg(args, "path");
    if (!path) return reply(path.error());
    revealInFileManager(path.value(), [reply](Result<Unit> done) {
      if (!done) return reply(done.error());
      reply(Json(nullptr));
    });
  });
}

void registerClipboard(CommandTable& table) {
  table.add("clipboard_write_text", [](const Json& args, Reply reply) {
    auto text = stringArg(args, "text");
    if (!text) return reply(text.error());
    if (const auto whole = checkClipboardText(text.value()); !whole) return reply(whole.error());
    const auto written = writeClipboardText(text.value());
    if (!written) return reply(written.error());
    reply(Json(nullptr));
  });
}

}  // namespace

void registerServices(CommandTable& table, const ServicesOptions& options) {
  registerOpener(table);
  // Each call makes a new Forwarder, so registering twice would put two of them on the same cookie
  // file.
  registerForwardCommands(table, std::make_shared<Forwarder>(ForwarderOptions{
                                     .serviceOrigin = options.serviceOrigin,
                                     .extraCaPem = options.extraCaPem,
                                     .cookieFile = options.appDataDir / ".cookies",
                                 }));
  registerClipboard(table);
}

}  // namespace vorlane::services
