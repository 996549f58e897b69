#pragma once

#include "sim/scenario.h"

#include <filesystem>
#include <string_view>

namespace chenglan::sim {

// A scenario with its hosts as the chenglan-sim program reads them from a JSON file. Every key
// is optional; an unknown key is an error, so that a misspelt one does not go unnoticed.
// Durations are in milliseconds (poll_hold_ms, scan_after_ms, ...); see sim/demo-scenario.json.
struct ScenarioFile
{
    Scenario scenario;
    ServiceHosts hosts;
};

// Throws std::runtime_error naming what is wrong. Relative file names in the text
// (avatar_file) are taken from base_directory.
ScenarioFile ParseScenario(std::string_view text, const std::filesystem::path& base_directory);
ScenarioFile ReadScenarioFile(const std::filesystem::path& path);

} // namespace chenglan::sim
