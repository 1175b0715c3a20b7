/*
 * Ties GLib objects, errors and strings to C++ scopes, pairing each kind with its own release
 * function; unique_ptr skips the deleter when it holds null.
 */
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace vorlane::services {

// Gives up one reference, so the pointer must be built from a reference its holder owns, not a
// borrowed one.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Collects a GError out-parameter into RAII ownership.
class GErrorOut {
 public:
  GErrorOut() = default;
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  ~GErrorOut() {
    if (error_ != nullptr) g_error_free(error_);
  }
  // For one failing call per instance: GLib expects the target to be null on entry, and nothing
  // here resets it between calls.
  GError** out() { return &error_; }
  [[nodiscard]] bool failed() const { return error_ != nullptr; }
  [[nodiscard]] std::string message() const { return error_ != nullptr ? error_->message : std::string(); }

 private:
  GError* error_ = nullptr;
};

}  // namespace vorlane::services
