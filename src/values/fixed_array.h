// Fixed-size arrays of strings or doubles: declared once with an upper bound
// per dimension (lower bounds are 0), never resized. Elements are stored so
// that the first subscript varies fastest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "errors/error_signal.h"
#include "values/string_value.h"

namespace tilekml {

inline constexpr std::uint32_t MAX_ARRAY_UPPER_BOUND = 2147483646;
inline constexpr std::uint64_t MAX_ARRAY_BYTES = 2147483647;
inline constexpr std::uint32_t DEFAULT_UPPER_BOUND = 10;  // an array used before its declaration

// Bytes one element takes in the runtime's own array layout. The size
// limits are reckoned with these, whatever the host's element takes.
template <typename T>
inline constexpr std::uint64_t ELEMENT_SLOT_BYTES = 0;
template <>
inline constexpr std::uint64_t ELEMENT_SLOT_BYTES<double> = 8;
template <>
inline constexpr std::uint64_t ELEMENT_SLOT_BYTES<StringValue> = 12;

// Size of each dimension: its upper bound + 1.
template <std::size_t DIMENSIONS>
using ArrayShape = std::array<std::uint32_t, DIMENSIONS>;

// The element type and the number of dimensions are part of the array's
// type, as they are fixed by the program that uses it.
template <typename T, std::size_t DIMENSIONS = 1>
struct FixedArray {
  static_assert(ELEMENT_SLOT_BYTES<T> != 0, "elements are strings or doubles");
  static_assert(DIMENSIONS >= 1 && DIMENSIONS <= 255, "1 to 255 dimensions");

  bool declared = false;
  ArrayShape<DIMENSIONS> shape{};
  std::vector<T> elements;
};

namespace detail {

template <typename T, std::size_t DIMENSIONS>
void declareWithBounds(FixedArray<T, DIMENSIONS>& array, const std::array<std::uint32_t, DIMENSIONS>& upperBounds) {
  // An array is declared at most once.
  if (array.declared) signalError(ERR_REDECLARED, LOC_ARRAY_REDECLARED);

  // Every bound, first dimension first; a negative bound arrives as
  // a large unsigned number and fails here too.
  ArrayShape<DIMENSIONS> shape{};
  for (std::size_t i = 0; i < DIMENSIONS; ++i) {
    if (upperBounds[i] > MAX_ARRAY_UPPER_BOUND) signalError(ERR_INVALID_ARGUMENT, LOC_ARRAY_BOUND);
    shape[i] = upperBounds[i] + 1;
  }

  // The element count must fit in 32 bits. Every size is at least 1,
  // so the running product never shrinks and checking it at each step is the
  // same as checking the whole; it stays below 2^32 * 2^31, within 64 bits.
  std::uint64_t count = 1;
  for (const std::uint32_t size : shape) {
    count *= size;
    if (count > UINT32_MAX) signalError(ERR_SUBSCRIPT, LOC_ARRAY_COUNT);
  }

  // The storage size (below 2^32 * 12, within 64 bits).
  const std::uint64_t bytes = count * ELEMENT_SLOT_BYTES<T>;
  if (bytes > UINT32_MAX) signalError(ERR_SUBSCRIPT, LOC_ARRAY_BYTES_32);
  if (bytes > MAX_ARRAY_BYTES) signalError(ERR_SUBSCRIPT, LOC_ARRAY_BYTES_LIMIT);

  // The storage, every element empty or 0. It is built apart and
  // only then handed to the array, so a failure leaves the array untouched.
  std::vector<T> elements;
  allocateOrSignal([&] { elements.resize(static_cast<std::size_t>(count)); }, LOC_ARRAY_COUNT);

  // Only now does the array take its shape and storage.
  array.shape = shape;
  array.elements = std::move(elements);
  array.declared = true;
}

}  // namespace detail

// Declares the array with one upper bound per dimension, first dimension
// first. Giving the wrong number of bounds is a fault of the calling code,
// not a runtime error of the program.
template <typename T, std::size_t DIMENSIONS>
void declareArray(FixedArray<T, DIMENSIONS>& array, std::initializer_list<std::uint32_t> upperBounds) {
  if (upperBounds.size() != DIMENSIONS) throw std::invalid_argument("declareArray: wrong number of bounds");
  std::array<std::uint32_t, DIMENSIONS> bounds{};
  std::size_t i = 0;
  for (const std::uint32_t bound : upperBounds) bounds[i++] = bound;
  detail::declareWithBounds(array, bounds);
}

// The element at the subscripts, one per dimension, first dimension first.
template <typename T, std::size_t DIMENSIONS>
T& elementAt(FixedArray<T, DIMENSIONS>& array, std::initializer_list<std::int32_t> subscripts) {
  if (subscripts.size() != DIMENSIONS) throw std::invalid_argument("elementAt: wrong number of subscripts");
  if (!array.declared) {
    std::array<std::uint32_t, DIMENSIONS> bounds{};
    bounds.fill(DEFAULT_UPPER_BOUND);
    detail::declareWithBounds(array, bounds);
  }

  // Each subscript is taken as unsigned, so a negative one is out of range.
  std::array<std::uint32_t, DIMENSIONS> index{};
  std::size_t i = 0;
  for (const std::int32_t subscript : subscripts) index[i++] = static_cast<std::uint32_t>(subscript);

  // The last subscript is checked first, then the others from the
  // second-to-last down to the first.
  if (index[DIMENSIONS - 1] >= array.shape[DIMENSIONS - 1]) {
    signalError(ERR_SUBSCRIPT, LOC_ELEMENT_LAST_SUBSCRIPT);
  }
  for (std::size_t d = DIMENSIONS - 1; d-- > 0;) {
    if (index[d] >= array.shape[d]) signalError(ERR_SUBSCRIPT, LOC_ELEMENT_OTHER_SUBSCRIPT);
  }

  // s0 + size0 * (s1 + size1 * (...)), from the inside out; it is below the
  // element count, which fits in 32 bits.
  std::size_t position = index[DIMENSIONS - 1];
  for (std::size_t d = DIMENSIONS - 1; d-- > 0;) position = position * array.shape[d] + index[d];
  return array.elements[position];
}

}  // namespace tilekml
