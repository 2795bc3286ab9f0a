#include "rawengine/core/RawkitVersion.h"

extern "C" int RawkitGetInterfaceVersion(void)
{
    return 1;
}
