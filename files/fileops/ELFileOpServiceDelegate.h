#pragma once

// A part of the program that reacts to file operations. The file-operation
// service calls every registered delegate when an operation begins, when it
// has succeeded and when it has ended, in ascending order(). The defaults
// do nothing and succeed.

#include "platform/core/CBaseCore.h"

class ELFileOpMsg;
class QWidget;

class ELFileOpServiceDelegate : public CBaseCore
{
public:
    // Delegates with a smaller order are called first.
    virtual int order() const { return 0; }
    virtual int fileOperationBegin(ELFileOpMsg &message);
    virtual int fileOperationSucceeded(ELFileOpMsg &message);
    virtual int fileOperationEnd(ELFileOpMsg &message);
    // The window that questions about the operation sit on: the active
    // main window.
    virtual QWidget *dialogParent() const;
};
