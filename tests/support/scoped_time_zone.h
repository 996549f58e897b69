#pragma once

#include "tests/support/scoped_environment.h"

#include <optional>
#include <string>

namespace chenglan {

// Sets the machine's time zone (TZ, read again at once) for one test and puts the old one
// back. The C library's zone belongs to the whole process: set it before any thread of the
// test starts, and let it go after they have ended.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironment> m_environment;
};

} // namespace chenglan
