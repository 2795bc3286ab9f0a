#pragma once

// The base of an editing module's tool controller: a reference-counted
// QObject. The module, its view and its panes reach the tools through it
// without knowing which module's tools they are; only the painting question
// has a common answer.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>

class IZNModuleToolCtrlr : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit IZNModuleToolCtrlr(QObject *parent = nullptr) : QObject(parent) {}
    ~IZNModuleToolCtrlr() override = default;

    // The tool every document starts with.
    virtual void activateDefaultTool() = 0;
    // No tool is in use afterwards.
    virtual void deactivateTools() = 0;
    // Unknown ids do nothing.
    virtual void switchToTool(int toolID) = 0;
    virtual int currentToolID() const = 0;
    virtual void setToolMode(int mode, bool force) = 0;
    // The tool on show paints the document (and so wants the pointer over
    // the view); none does unless the module says so.
    virtual bool toolPaintsDocument() const { return false; }
    // Finishes the stroke or drag the current tool has open.
    virtual void endCurrentEdit() = 0;
};
