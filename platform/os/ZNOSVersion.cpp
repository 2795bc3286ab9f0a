#include "platform/os/ZNOSVersion.h"

#include <sys/utsname.h>

#include <cctype>
#include <climits>

void ZNOSParseRelease(const char *release, int *major, int *minor, int *build)
{
    int *parts[] = {major, minor, build};
    for (int *p : parts)
        *p = 0;
    const char *s = release;
    for (int i = 0; s && i < 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            break;
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*s))) {
            value = value * 10 + (*s - '0');
            if (value > INT_MAX)
                value = INT_MAX;
            ++s;
        }
        *parts[i] = int(value);
        if (*s != '.')
            break;
        ++s;
    }
}

ZNOSVersionInfo ZNOSGetVersionInfo()
{
    ZNOSVersionInfo info;
    struct utsname names {};
    if (uname(&names) != 0) {
        info.name = "Unknown";
        return info;
    }
    info.name = names.sysname;
    ZNOSParseRelease(names.release, &info.major, &info.minor, &info.build);
    return info;
}
