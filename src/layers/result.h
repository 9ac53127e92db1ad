// A value or the reason it was refused. Refusals are ordinary values, so
// both front ends can print the message and choose the exit status.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tilekml::layers {

struct Refusal {
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Refusal refusal) : state_(std::move(refusal)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const std::string& refusal() const { return std::get<Refusal>(state_).message; }

 private:
  std::variant<T, Refusal> state_;
};

}  // namespace tilekml::layers
