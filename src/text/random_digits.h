#pragma once

#include "text/gbk_text.h"

#include <cstdint>
#include <functional>

namespace chenglan {

// Numbers that only have to look random (device ids, rr values, message ids). Every draw
// reads a free-running counter (the processor's time-stamp counter where there is one) and
// maps its low 32 bits into the range with a fixed multiply-and-add; no seed, no state.

// The counter a draw reads; the default is the processor's time-stamp counter.
using CounterSource = std::function<std::uint32_t()>;

std::uint32_t ReadTimestampCounter();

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
