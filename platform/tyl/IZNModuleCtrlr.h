#pragma once

// What the host and the module object may ask of an editing module's
// controller, whatever the module: its undo stack, the view scale, the
// document's change notifications and the preset hover gate; and the mask
// commands of the window's menus, which a module without masks ignores.

#include "platform/tyl/TYLModuleCtrlrBase.h"

#include <cstdint>

class QUndoStack;
class TYLHost;
class TYLUndoStack;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

class IZNModuleCtrlr : public TYLModuleCtrlrBase
{
    Q_OBJECT
public:
    explicit IZNModuleCtrlr(QObject *parent = nullptr) : TYLModuleCtrlrBase(parent) {}
    ~IZNModuleCtrlr() override = default;

    // The stack undo and redo act on.
    virtual QUndoStack *activeUndoStack() const = 0;
    // The main view's scale (its fit scale while fitted); 0 without a view.
    virtual float zoomScale() const = 0;
    // The open document changed (a ZNCoreStackChangeMsg kind), or one of its
    // bundles did.
    virtual void docChanged(int change) = 0;
    virtual void bundleChanged(ZNCoreStackBundle *bundle) = 0;
    // Preset hover previews run only while the gate is set.
    virtual void setPresetHoverGate(bool open) = 0;
    virtual bool presetHoverGate() const = 0;
    // Renders of the view are made at half scale between these.
    virtual void beginDownSampleMode() = 0;
    virtual void endDownSampleMode() = 0;

    // What a persona's panes are bound through: the open document's stack
    // controller, the module's own undo stack and the host it runs in.
    // Null while the module has none.
    virtual ZNCoreStackCtrlr *currentStackCtrlr() const { return nullptr; }
    virtual TYLUndoStack *moduleUndoStack() const { return nullptr; }
    virtual TYLHost *moduleHost() const { return nullptr; }

public slots:
    // The mask commands of the menus; nothing in a module without masks.
    virtual void invertMask() {}
    virtual void refineMask() {}
    virtual void resetAllMasks() {}
    virtual void copyMask() {}
    virtual void pasteMask() {}
    virtual void pasteMaskInverted() {}
    virtual bool isShowMaskEnabled() { return false; }
    virtual void toggleShowMask() {}
    // A pane of a group was dragged from one place to another.
    virtual void moveBundle(int32_t inGroupID, int32_t inSrcIndex, int32_t inDstIndex)
    {
        (void)inGroupID;
        (void)inSrcIndex;
        (void)inDstIndex;
    }
    virtual void showRedOverlayMask(bool inUpdatePreferenceSetting) { (void)inUpdatePreferenceSetting; }
    virtual void showRedOverlayMaskWhileBrushing() {}
};
