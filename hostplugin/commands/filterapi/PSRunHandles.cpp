#include "hostplugin/commands/filterapi/PSRunHandles.h"

#include <chrono>
#include <map>

namespace {

struct Entry {
    const void *object;
    PSRunObjectKind kind;
};

std::map<int64_t, Entry> &registry()
{
    static std::map<int64_t, Entry> entries;
    return entries;
}

// Handles start from a value of this process's start time so that a value
// recorded in an earlier session does not name an object of this one.
int64_t nextValue()
{
    static int64_t next = (std::chrono::steady_clock::now().time_since_epoch().count() & 0x3FFFFFFFFFFFLL)
        | 0x100000000LL;
    return ++next;
}

}  // namespace

PSRunHandle::PSRunHandle(const void *object, PSRunObjectKind kind)
{
    if (!object)
        return;
    mValue = nextValue();
    registry()[mValue] = Entry{object, kind};
}

PSRunHandle::~PSRunHandle()
{
    if (mValue)
        registry().erase(mValue);
}

const void *PSLookupRunObject(int64_t value, PSRunObjectKind kind)
{
    if (value == 0)
        return nullptr;
    auto it = registry().find(value);
    if (it == registry().end() || it->second.kind != kind)
        return nullptr;
    return it->second.object;
}
