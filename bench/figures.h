#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace chenglan::bench {

using BenchClock = std::chrono::steady_clock;

double MillisecondsBetween(BenchClock::time_point from, BenchClock::time_point to);

// A case process hands its figures to the driver as lines "figure <name> <value>" on stdout.
void Report(std::string_view name, double value);

// The figures of a case's output, by name.
std::map<std::string, double> ReadFigures(std::string_view output);

} // namespace chenglan::bench
