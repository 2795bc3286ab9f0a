#pragma once

// A layer of a layered document: its name, its own filter stack, and how it
// shows in the document's composite.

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

    // How the layer shows in the document's composite: whether at all, its
    // opacity (clamped to 0..1) and its blend mode (0 normal, as the
    // blending options number them).
    bool visible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    double opacity() const { return mOpacity; }
    void setOpacity(double opacity);
    int blendMode() const { return mBlendMode; }
    void setBlendMode(int mode) { mBlendMode = mode; }

    // A deep copy (the stack copied; the pixels shared, as they never
    // change).
    int createCopy(ZNCoreStackLayer **outLayer) const;

private:
    ZNRef<ZNCoreStackCtrlr> mStack;
    QString mName;
    bool mVisible = true;
    double mOpacity = 1.0;
    int mBlendMode = 0;
};
