#include "text/random_digits.h"

#include <array>
#include <chrono>
#include <random>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace chenglan {

namespace {

// Each thread's generator, seeded once from the system's entropy: draws differ on every
// machine, in every thread and in every run, whatever the counter does.
std::uint32_t NextGeneratorNumber()
{
    thread_local std::mt19937 generator = [] {
        std::random_device entropy;
        std::array<std::uint32_t, 8> seed{};
        for (std::uint32_t& word : seed) {
            word = entropy();
        }
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937(sequence);
    }();
    return static_cast<std::uint32_t>(generator());
}

} // namespace

std::uint32_t ReadTimestampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<std::uint32_t>(__rdtsc());
#else
    // Any free-running counter that moves between two calls will do.
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

int MapIntoRange(std::uint32_t value, int low, int high)
{
    // Unsigned 32-bit arithmetic throughout: products and sums keep their low 32 bits.
    const std::uint32_t r = value * 23U + 7U;
    const std::uint32_t span =
        static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1U;
    // A span of all 2^32 values wraps to 0; every value is in range then.
    const std::uint32_t offset = span == 0 ? r : r % span;
    return static_cast<int>(static_cast<std::uint32_t>(low) + offset);
}

int RandomInRange(int low, int high)
{
    return RandomInRange(low, high, ReadTimestampCounter);
}

int RandomInRange(int low, int high, const CounterSource& counter)
{
    if (high < low) {
        return 0;
    }
    return MapIntoRange(counter() ^ NextGeneratorNumber(), low, high);
}

GbkText RandomDigits(int count, int mode)
{
    return RandomDigits(count, mode, ReadTimestampCounter);
}

GbkText RandomDigits(int count, int mode, const CounterSource& counter)
{
    GbkText digits;
    if (count <= 0) {
        return digits;
    }
    digits.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int digit = 0;
        if (mode == kAnyDigits) {
            digit = RandomInRange(0, 9, counter);
        } else if (mode == kOddDigits) {
            digit = 2 * RandomInRange(1, 5, counter) - 1;
        } else {
            digit = 2 * RandomInRange(1, 5, counter) - 2;
        }
        digits.push_back(static_cast<char>('0' + digit));
    }
    return digits;
}

} // namespace chenglan
