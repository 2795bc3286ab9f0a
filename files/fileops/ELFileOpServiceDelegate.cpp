#include "files/fileops/ELFileOpServiceDelegate.h"

#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

int ELFileOpServiceDelegate::fileOperationBegin(ELFileOpMsg &)
{
    return 0;
}

int ELFileOpServiceDelegate::fileOperationSucceeded(ELFileOpMsg &)
{
    return 0;
}

int ELFileOpServiceDelegate::fileOperationEnd(ELFileOpMsg &)
{
    return 0;
}

QWidget *ELFileOpServiceDelegate::dialogParent() const
{
    return ZNWidgetsActiveMainWindow();
}
