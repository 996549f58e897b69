#pragma once

#include "sim/scenario.h"

#include <nlohmann/json.hpp>

namespace chenglan::sim {

// One member of a contact answer as the service writes it: the scenario's names and the
// usual thirty-odd members around them. Group UserNames begin with "@@".
nlohmann::ordered_json ContactMemberJson(const ScenarioMember& member);

} // namespace chenglan::sim
