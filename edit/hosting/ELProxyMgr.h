#pragma once

// The editor's hosting of runs that another application started (a photo
// handed over by a host application for editing and handed back). What the
// rest of the program asks of it: which host started the current run.
// GUI thread only.

#include <QtCore/QString>

class ELProxyMgr
{
public:
    // The host code of runs that the system's photo library application
    // starts.
    static const char *const kHostCodePhotos;

    static ELProxyMgr *sharedInstance();

    // A run of a host application begins or ends; one run at a time.
    void beginRun(const QString &hostCode);
    void endRun();
    bool hasCurrentRun() const { return mRunning; }
    QString currentHostCode() const { return mHostCode; }

    // The current run came from the photo library application.
    bool isCurrentRunFromPhotos() const;

private:
    ELProxyMgr() = default;

    QString mHostCode;
    bool mRunning = false;
};
