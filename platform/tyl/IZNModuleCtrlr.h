#pragma once

// What the host and the module object may ask of an editing module's
// controller, whatever the module: its undo stack, the view scale, the
// document's change notifications and the preset hover gate.

#include "platform/tyl/TYLModuleCtrlrBase.h"

class QUndoStack;
class ZNCoreStackBundle;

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
};
