#pragma once

#include <map>
#include <string>
#include <string_view>

namespace chenglan::bench {

// A case process hands its figures to the driver as lines "figure <name> <value>" on stdout.
void Report(std::string_view name, double value);

// The figures of a case's output, by name.
std::map<std::string, double> ReadFigures(std::string_view output);

} // namespace chenglan::bench
