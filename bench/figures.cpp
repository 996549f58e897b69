/*
 * Carries figures from a case process to the driver as text. Report prints one "figure <name>
 * <value>" line and flushes it, and ReadFigures turns the captured stdout back into a map by name,
 * ignoring every other line.
 */
#include "figures.h"

#include <cstdio>
#include <sstream>

namespace chenglan::bench {

double MillisecondsBetween(BenchClock::time_point from, BenchClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Report(std::string_view name, double value)
{
    // %.*s is needed because a string_view need not end in a null; the value is printed with six
    // decimals.
    std::printf("figure %.*s %.6f\n", static_cast<int>(name.size()), name.data(), value);
    // Flushed at once, so the line reaches the pipe even if the process later ends without
    // flushing stdio.
    std::fflush(stdout);
}

std::map<std::string, double> ReadFigures(std::string_view output)
{
    std::map<std::string, double> figures;
    std::istringstream lines{std::string(output)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag;
        std::string name;
        double value = 0;
        // Lines without the "figure" tag or a number are skipped; a repeated name keeps its last
        // value.
        if (words >> tag >> name >> value && tag == "figure") {
            figures[name] = value;
        }
    }
    return figures;
}

} // namespace chenglan::bench
