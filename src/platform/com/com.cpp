#include "platform/com/com.h"

namespace chenglan {

namespace {

// Per thread, as COM's own apartment state is.
thread_local int t_depth = 0;

} // namespace

void ComInitialize()
{
    ++t_depth;
}

void ComUninitialize()
{
    if (t_depth > 0) {
        --t_depth;
    }
}

int ComInitializeDepth()
{
    return t_depth;
}

} // namespace chenglan
