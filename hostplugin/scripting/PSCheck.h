#pragma once

// Ends the enclosing operation with a failing host status (widened with
// its sign), so that operations stop at their first failing call.
#define PS_CHECK(call)                           \
    do {                                         \
        const int32_t psStatus_ = int32_t(call); \
        if (psStatus_ != 0)                      \
            return psStatus_;                    \
    } while (0)
