#pragma once

// A layer of a layered document: its name, its own filter stack, and how it
// shows in the document's composite.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;
class ZNCoreStackMips;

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

    // An optional pixel mask over the layer's upright bounds: a one-plane
    // grey image at 8 or 16 bits, white shows the layer, black hides it;
    // beyond its bounds the layer shows. Like the base pixels it never
    // changes once handed over (copies share it), and its levels for
    // renders come with it. setLayerMask retains; null removes the mask.
    // 1025 for an image that is not one-plane grey at 8 or 16 bits, 1005
    // for an empty one.
    int setLayerMask(ZNImageRef mask);
    ZNImageRef layerMask() const;   // not retained; null without a mask
    ZNCoreStackMips *layerMaskMips() const { return mMask.get(); }
    // A disabled mask is kept (and saved) but hides nothing.
    bool layerMaskEnabled() const { return mMaskEnabled; }
    void setLayerMaskEnabled(bool enabled) { mMaskEnabled = enabled; }
    // Whether the composite applies the mask.
    bool layerMaskShows() const { return mMask && mMaskEnabled; }

    // A deep copy (the stack copied; the pixels and the mask shared, as
    // they never change).
    int createCopy(ZNCoreStackLayer **outLayer) const;

private:
    ZNRef<ZNCoreStackCtrlr> mStack;
    QString mName;
    bool mVisible = true;
    double mOpacity = 1.0;
    int mBlendMode = 0;
    ZNRef<ZNCoreStackMips> mMask;
    bool mMaskEnabled = true;
};
