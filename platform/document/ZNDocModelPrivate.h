#pragma once

// What the document and layer sources share: their many setters are the
// same two steps.

// 1005 for a missing object; otherwise set() runs and the result is 0.
template <typename Obj, typename Set>
int setIfPresent(Obj *object, Set set)
{
    if (!object)
        return 1005;
    set();
    return 0;
}

// Replaces a counted reference: the new value retained first, so that
// assigning the value already held keeps it alive.
template <typename T, typename Retain, typename Release>
void assignRetained(T *&slot, T *value, Retain retain, Release release)
{
    if (value)
        retain(value);
    if (slot)
        release(slot);
    slot = value;
}
