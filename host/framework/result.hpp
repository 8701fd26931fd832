#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velmo {

// What a platform facility answers: a value, or the message of the failure
// that left none. Facilities report failures this way; callers decide what a
// failure means.
template <typename T>
class Result {
 public:
  static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  static Result failure(std::string message) {
    return Result(std::in_place_index<1>, std::move(message));
  }

  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I, typename V>
  Result(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}
  std::variant<T, std::string> state_;
};

// The failure of an operation that has no value: its message, or nothing.
using Failure = std::optional<std::string>;

}  // namespace velmo
