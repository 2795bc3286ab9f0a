#pragma once

// The base of an editing module's tool controller: a reference-counted
// QObject. The module's tool controller answers what the module and its
// panes ask of the tools; only the question below has a common answer.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>

class IZNModuleToolCtrlr : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit IZNModuleToolCtrlr(QObject *parent = nullptr) : QObject(parent) {}
    ~IZNModuleToolCtrlr() override = default;

    // The tool on show paints the document (and so wants the pointer over
    // the view); none does unless the module says so.
    virtual bool toolPaintsDocument() const { return false; }
};
