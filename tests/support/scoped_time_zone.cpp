/*
 * Sets TZ through a ScopedEnvironment and calls tzset both after setting it and after the reset
 * has restored it, so the C library reads the zone again each time.
 */
#include "tests/support/scoped_time_zone.h"

#include <ctime>

namespace chenglan {

ScopedTimeZone::ScopedTimeZone(const std::string& zone)
{
    m_environment.emplace().Set("TZ", zone);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    m_environment.reset();
    ::tzset();
}

} // namespace chenglan
