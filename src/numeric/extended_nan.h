// NaN results of the extended operations: quieting, propagation and the
// screening of operands that no arithmetic can use. Internal to the extended
// operations.
#pragma once

#include "numeric/extended.h"
#include "numeric/extended_bits.h"

namespace tilekml::extended_nan {

// An invalid operation: the flag and the real indefinite.
Extended invalidResult(ArithmeticState& state);

// The one NaN operand of a one-operand operation, quieted; a signalling NaN
// is an invalid operation.
Extended quietNaN(Extended nan, ArithmeticState& state);

// The NaN result of a two-operand operation with at least one NaN operand,
// chosen as the x87 does: a quiet NaN before a signalling one, else the one
// with the larger significand (on equal significands the positive one),
// always returned quiet. A signalling NaN is an invalid operation.
Extended propagateNaN(Extended a, Extended b, ArithmeticState& state);

// The first test of every two-operand operation once either operand is not
// normal: an unsupported encoding gives the real indefinite and a NaN
// gives the propagated NaN, both before any other condition is looked at.
// Returns true when `result` is the operation's result.
bool screenOperands(Extended a, extended_bits::Kind aKind, Extended b, extended_bits::Kind bKind, Extended& result,
                    ArithmeticState& state);

}  // namespace tilekml::extended_nan
