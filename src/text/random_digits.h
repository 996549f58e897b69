#pragma once

#include "text/gbk_text.h"

#include <cstdint>
#include <functional>

namespace chenglan {

// Numbers that only have to look random (device ids, rr values, message ids). Every draw
// reads a free-running counter (the processor's time-stamp counter where there is one),
// mixes in the next number of its thread's own generator and maps the result into the range
// with a fixed multiply-and-add. The counter alone is not enough: on some machines it moves
// in steps of 20, and its low bits, which decide the digit, never change.

// The counter a draw reads; the default is the processor's time-stamp counter.
using CounterSource = std::function<std::uint32_t()>;

std::uint32_t ReadTimestampCounter();

// The mapping of a draw's 32 bits into low..high (high >= low): low + ((value * 23 + 7) mod
// span), all in unsigned 32-bit arithmetic that keeps the low 32 bits.
int MapIntoRange(std::uint32_t value, int low, int high);

// An int between low and high inclusive; 0 when high < low (the counter is not read then).
int RandomInRange(int low, int high);
int RandomInRange(int low, int high, const CounterSource& counter);

// Modes of RandomDigits: 0 any digit, 1 odd digits, any other value even digits.
inline constexpr int kAnyDigits = 0;
inline constexpr int kOddDigits = 1;
inline constexpr int kEvenDigits = 2;

// count decimal digits, one draw each; empty for count <= 0.
GbkText RandomDigits(int count, int mode = kAnyDigits);
GbkText RandomDigits(int count, int mode, const CounterSource& counter);

} // namespace chenglan
