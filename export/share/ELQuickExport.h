#pragma once

// Quick export: the document on show written with the last export settings,
// without a dialog. Until export lands it logs that it did nothing and
// succeeds, so that a module that exports on leaving can still be left.

#include <QtCore/QString>

class ELPluginSwitchInfo;
class TYLHost;
class ZNCoreStackDocCtrlr;

class ELQuickExport
{
public:
    explicit ELQuickExport(const QString &title);
    ~ELQuickExport();

    const QString &title() const { return mTitle; }
    // Whether the export may ask questions of its own (set from the conduit
    // manager's state by the caller).
    bool firstFlag() const { return mFirstFlag; }
    void setFirstFlag(bool on) { mFirstFlag = on; }

    // 0, 1007 when the user cancels, or the failure.
    int save(TYLHost *host, ZNCoreStackDocCtrlr *doc, ELPluginSwitchInfo *request);

private:
    QString mTitle;
    bool mFirstFlag = true;
};
