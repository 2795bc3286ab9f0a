#pragma once

// The editor's hosting of runs that another application started (a photo
// handed over by a host application for editing and handed back). It also
// answers the host plug-in's requests on the local server (uri
// "plugin_proxy"). What the rest of the program asks of it: which host
// started the current run. GUI thread only.

#include <QtCore/QString>

#include <functional>

struct ZNQtServerMsg;

class ELProxyMgr
{
public:
    // The host code of runs that the system's photo library application
    // starts.
    static const char *const kHostCodePhotos;

    // What the plug-in's "server_info" asks about the application; the
    // application fills these in once its module manager and main window
    // exist. An unset query answers false.
    struct HostQueries {
        // The active module has a document open.
        std::function<bool()> hasActiveDocument;
        // The main window has finished launching.
        std::function<bool()> finishedLaunching;
    };

    static ELProxyMgr *sharedInstance();

    void setHostQueries(HostQueries queries) { mHostQueries = std::move(queries); }

    // One request of the host plug-in: "server_info" answers the integers
    // "in_use", "ready_to_run" and "supports_non_RGB" (always 1);
    // "get_process_pid" answers "process_id". A request without a command,
    // or with one this build does not serve, gets an empty reply. 0.
    int handleServerRequest(const ZNQtServerMsg &msg);
    // A client connected; nothing to do.
    void serverConnectionAdded(const ZNQtServerMsg &msg);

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
    HostQueries mHostQueries;
};
