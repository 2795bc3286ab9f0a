#pragma once

// A layer of a layered document: its name and its own filter stack.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

class ZNCoreStackLayer : public CBaseCore
{
public:
    // Takes a reference on the stack.
    ZNCoreStackLayer(ZNCoreStackCtrlr *stack, const QString &name);
    ~ZNCoreStackLayer() override;

    QString name() const { return mName; }
    void setName(const QString &name) { mName = name; }
    ZNCoreStackCtrlr *stackCtrlr() const { return mStack.get(); }
    // The layer's own bundles; a photo layer has neither.
    ZNCoreStackBundle *layerBundle() const { return nullptr; }
    ZNCoreStackBundle *textBundle() const { return nullptr; }

    // A deep copy (the stack copied).
    int createCopy(ZNCoreStackLayer **outLayer) const;

private:
    ZNRef<ZNCoreStackCtrlr> mStack;
    QString mName;
};
