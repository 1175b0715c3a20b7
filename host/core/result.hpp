#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vorlane {

// Why a call failed; the page only ever sees the message.
enum class ErrorKind {
  refused,           // outside the permission set or the forwarding scope
  invalid_argument,  // malformed or missing bridge arguments
  not_found,         // unknown command, handle or resource
  platform,          // the operating system or a library said no
  cancelled,         // the exchange was cancelled
};

struct Error {
  ErrorKind kind;
  std::string message;
};

// Value or error, returned across module boundaries instead of throwing.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

struct Unit {};

inline Error makeError(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

}  // namespace vorlane
