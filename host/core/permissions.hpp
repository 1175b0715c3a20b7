#pragma once

#include <string>
#include <string_view>

#include "command.hpp"
#include "result.hpp"

namespace vorlane {

// What the page in one window may call. Everything outside it is refused and never run.
class PermissionSet {
 public:
  // The one capability: the window labelled "main", forwarding only to `serviceOrigin`.
  [[nodiscard]] static PermissionSet forMainWindow(std::string serviceOrigin);

  // `args` is whatever the page sent; rules that read an argument apply only when it has
  // the right type (the argument check, which runs next, refuses the rest).
  [[nodiscard]] Result<Unit> check(std::string_view windowLabel, const std::string& command,
                                   const Json& args) const;

  [[nodiscard]] static bool allowsCommand(std::string_view command);
  [[nodiscard]] static bool allowsOpenerUrl(std::string_view url);

 private:
  PermissionSet(std::string windowLabel, std::string serviceOrigin)
      : windowLabel_(std::move(windowLabel)), serviceOrigin_(std::move(serviceOrigin)) {}

  std::string windowLabel_;
  std::string serviceOrigin_;
};

}  // namespace vorlane
