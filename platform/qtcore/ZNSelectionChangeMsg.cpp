#include "platform/qtcore/ZNSelectionChangeMsg.h"

#include "platform/qtcore/ZNMessageBus.h"

ZNMessageBus<ZNSelectionChangeMsg> *ZNSelectionChangeMsg::bus()
{
    // The reference taken here is never dropped: listeners register and
    // unregister for as long as the program runs, down to the last static
    // destructor, so the bus must outlive them all.
    static ZNMessageBus<ZNSelectionChangeMsg> *const sBus = [] {
        qRegisterMetaType<ZNSelectionChangeMsg>("ZNSelectionChangeMsg");
        return ZNMessageBus<ZNSelectionChangeMsg>::create();
    }();
    return sBus;
}
