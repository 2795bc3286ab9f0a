#pragma once

// The styles of one tool or pane: named sets of its settings kept as
// presets of a style category. A pane embeds a manager and supplies its
// settings through IZNStyleMgrDelegate; the shortcut manager and the
// panes reach the manager through this interface.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

class IZNStyleMgrDelegate;
class QMenu;
class QWidget;
class ZNNDPresetWrapper;
struct ZNStyleMgrSetupInfo;

class IZNStylesMgr
{
public:
    virtual ~IZNStylesMgr() = default;

    virtual int setup(IZNStyleMgrDelegate *delegate, const ZNStyleMgrSetupInfo &info) = 0;
    virtual int fillStyleMenu(QMenu *menu) = 0;
    virtual void setParentWidget(QWidget *parent) = 0;
    virtual bool isSaveStyleCommand(const QString &command) const = 0;
    virtual bool isDeleteStyleCommand(const QString &command) const = 0;
    virtual bool isUpdateStyleCommand(const QString &command) const = 0;
    virtual int doSaveStyle() = 0;
    virtual int doDeleteStyle() = 0;
    virtual int doUpdateStyle() = 0;
    virtual int saveStyle(ZNNDPresetWrapper *preset, bool flag) = 0;
    virtual void refreshStyleState() = 0;
    // One reference for the caller, or null.
    virtual ZNNDPresetWrapper *styleCopy(const QString &uuid) = 0;
    virtual ZNNDPresetWrapper *createStyle(const QString &name, CFDataRef data) = 0;
    virtual int createFactoryStyle(const QString &name, const QString &uuid, CFDataRef data,
                                   ZNNDPresetWrapper *&preset) = 0;
    virtual bool hasStyleNamed(const QString &name) = 0;
};
