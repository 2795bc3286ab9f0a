#pragma once

// Objects of the current run that a command descriptor names. A played
// descriptor is data any script in the host could forge, so it never
// carries an address: the sending side registers the document (or name)
// for the length of one command and puts the handle; the executor looks
// the handle up and refuses any value it did not hand out.
//
// Host thread only (the sending side and the nested entry call share it).

#include <cstdint>

enum class PSRunObjectKind { Document, Name };

// A handle registered for the life of the object; 0 when object is null.
class PSRunHandle
{
public:
    PSRunHandle(const void *object, PSRunObjectKind kind);
    ~PSRunHandle();
    PSRunHandle(const PSRunHandle &) = delete;
    PSRunHandle &operator=(const PSRunHandle &) = delete;

    int64_t value() const { return mValue; }

private:
    int64_t mValue = 0;
};

// The object registered under value with that kind; null for any other
// value (0 included).
const void *PSLookupRunObject(int64_t value, PSRunObjectKind kind);
