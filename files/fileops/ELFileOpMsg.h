#pragma once

// What one file operation tells the delegates of the file-operation
// service: which kind of operation, whether it reverses an earlier one, and
// how it ended. The operation keeps it on its stack for the three
// notifications and never copies it.

#include "platform/qtcore/ZNQtPath.h"

#include <cstdint>

class ELFileOpMsg
{
public:
    enum Kind : uint32_t {
        kNone = 0,
        kCopy = 1,
        kMove = 2,
        kRecycle = 3,
        kRestore = 4,
        kDelete = 5,
        kCreateFolder = 6,
        kRename = 7,
        kDuplicate = 8
    };

    ELFileOpMsg() = default;
    virtual ~ELFileOpMsg() = default;
    ELFileOpMsg(const ELFileOpMsg &) = delete;
    ELFileOpMsg &operator=(const ELFileOpMsg &) = delete;

    // The operation's work groups join the message together with the item
    // groups they are made of.
    uint32_t kind = kNone;
    // Handed through from the caller of a rename: 1 from the folders pane,
    // 0 from the grid and for every other operation.
    uint32_t callerTag = 0;
    ZNQtPath path;
    bool isUndo = false;
    // 0 success, 1007 cancelled, else the operation's error code.
    uint32_t result = 0;
};
