#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "body_paths.hpp"
#include "result.hpp"

namespace vorlane {

using Json = nlohmann::json;

// Completes one page call. May be called from any thread, exactly once;
// the bridge carries the answer back to the UI thread.
using Reply = std::function<void(Result<Json>)>;

// A command receives its arguments as the JSON object the page passed.
using CommandHandler = std::function<void(const Json& args, Reply reply)>;

// Name -> handler. Filled before the window opens, read-only afterwards.
class CommandTable {
 public:
  void add(std::string name, CommandHandler handler) { handlers_[std::move(name)] = std::move(handler); }
  [[nodiscard]] const CommandHandler* find(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
  }

  // Where the shell's body paths lead; null when nothing serves them.
  void setBodyPaths(std::shared_ptr<BodyPaths> paths) { bodyPaths_ = std::move(paths); }
  [[nodiscard]] const std::shared_ptr<BodyPaths>& bodyPaths() const { return bodyPaths_; }

 private:
  std::map<std::string, CommandHandler> handlers_;
  std::shared_ptr<BodyPaths> bodyPaths_;
};

}  // namespace vorlane
