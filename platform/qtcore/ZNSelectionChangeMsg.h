#pragma once

// Tells whoever follows the selection (the panes, the filmstrip, the
// services that prepare the selected photos) that it changed: what kind of
// selection, which one (tag) and how many items it now holds. It travels on
// a bus of its own that lives as long as the process.

#include <QtCore/QMetaType>

template <typename T>
class ZNMessageBus;

struct ZNSelectionChangeMsg
{
    int selectionType = 0;
    int tag = 0;
    int number = 0;

    // The process's selection bus, made and started on first use (from any
    // thread) and never destroyed. The first call also registers the type
    // with Qt's meta-type system, so it can be queued through signals and
    // held in a QVariant by name.
    static ZNMessageBus<ZNSelectionChangeMsg> *bus();

    friend bool operator==(const ZNSelectionChangeMsg &, const ZNSelectionChangeMsg &) = default;
};

Q_DECLARE_METATYPE(ZNSelectionChangeMsg)
