/*
 * Ties GLib references, errors, strings and signal handlers to C++ scope, so that they are
 * released with their owner. adopt() and retain() differ in who supplies the reference: the first
 * uses one the caller already has, the second adds one. SignalConnection holds its object through
 * retain(), so the object stays valid until the handler is disconnected.
 */
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace vorlane::shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of our own.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// One signal connection, disconnected when its owner goes.
class SignalConnection {
 public:
  SignalConnection() = default;
  // `data` reaches the callback as a bare pointer, so it must outlive the connection.
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(retain(G_OBJECT(instance))), id_(g_signal_connect(instance, signal, callback, data)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  // Can be repeated: the first call clears the id and the reference. The connected test is needed
  // because a disposed object has already dropped its handlers while the id here is still set.
  void disconnect() {
    if (instance_ && id_ && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
    instance_.reset();
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

}  // namespace vorlane::shell
