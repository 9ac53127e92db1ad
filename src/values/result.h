// A value or the reason it was refused: the one way the command line, the
// live layers and the checks before a run say that something cannot be
// done. Refusals are ordinary values, so whoever asked prints the message
// and chooses the exit status; the runtime's own errors are raised instead.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tilekml {

struct Refusal {
  std::string message;  // one line that says what was refused and why
  int error = 0;        // the number behind it (errno, or a runtime error code), or 0
};

// The value of a check that has nothing to return but its passing.
using Done = std::monostate;
inline constexpr Done DONE{};

template <typename T = Done>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Refusal refusal) : state_(std::move(refusal)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Refusal& refusal() const { return std::get<Refusal>(state_); }

 private:
  std::variant<T, Refusal> state_;
};

}  // namespace tilekml
