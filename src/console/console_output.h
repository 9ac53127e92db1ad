// Console output: the print statement to the console and the raw text
// output beneath it.
#pragma once

#include <string_view>

#include "console/console.h"
#include "errors/error_signal.h"
#include "numeric/extended.h"
#include "values/print_layout.h"

namespace tilekml {

inline constexpr int PRINT_WIDTH = 80;

// Raw output at the cursor: CR, LF and characters move the cursor on the
// grid; the bytes go to the device unchanged.
void writeConsole(Console& console, std::string_view bytes);

// Begins a print statement to console n (the tool has console 0 only).
void selectConsole(Console& console, int n);

// One string item of a print statement, followed by its separator.
void printString(Console& console, std::string_view item, Separator separator);

// One number item: a double variable, or the extended value of an expression.
void printNumber(Console& console, double value, Separator separator);
void printNumber(Console& console, Extended value, ArithmeticState& state, Separator separator);

}  // namespace tilekml
