#pragma once

// The application's end of the exchange with host catalog applications: a
// catalog plug-in talks to the running application over the local server
// (uri "layers"; the router answers "ping" and "instance" itself and hands
// every other command here). One conduit session runs at a time; the
// manager lives as long as the application. GUI thread only.

#include "platform/qtcore/services/types/ZNHttpMessageRef.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

struct ZNQtServerMsg;

class ELConduitMgr : public QObject
{
    Q_OBJECT

public:
    // The state the host polls with "check_conduit_status".
    enum State : int {
        kIdle = 0,
        kReadyForEditing = 2,
        kProcessing = 3,
        kDone = 4,
        kCancelled = 5,
    };

    // Host kinds (the application's own numbering of host applications).
    enum HostKind : int { kHostNone = 0, kHostLightroom = 2, kHostCaptureOne = 6 };

    // What the manager needs of the application above it; the application
    // fills these in at start-up. Unset entries answer false, the default
    // file format, or do nothing.
    struct Host {
        // The main window has finished launching.
        std::function<bool()> readyToRun;
        // The active module has a document open.
        std::function<bool()> activeModuleHasDocument;
        // The file format of the document edit options in the settings.
        std::function<int()> docEditFileFormat;
        // Ends the conduit session: quits shortly unless the user keeps
        // the application open after conduit sessions.
        std::function<void()> finishSession;
    };

    // Created on first use.
    static ELConduitMgr *sharedInstance();
    // The program uses the shared instance; separate ones serve tests.
    explicit ELConduitMgr(QObject *parent = nullptr);
    ~ELConduitMgr() override;

    void setHost(Host host) { mHost = std::move(host); }

    // One request of a host (its command is the "cmd" parameter). 0, 1005
    // for a command that is not a conduit command, 1063 when
    // "check_conduit_status" finds no catalog service; every failing code
    // is logged here.
    int handleServerRequest(const ZNQtServerMsg &msg);

    // The request's "host" parameter, without regard to case: "lightroom"
    // 2, "capture_one" 6, anything else or none 0.
    static int hostKindFromRequest(ZNHttpMessageRef request);

    bool isSessionActive() const { return mSessionActive; }
    // The State value; 0 when no session runs.
    int requestState() const { return mState; }
    int hostKind() const { return mHostKind; }
    bool isHostLightroom() const { return mHostKind == kHostLightroom; }
    bool isCaptureOneSession() const { return mHostKind == kHostCaptureOne; }
    // Set while a request is being served.
    bool isBusy() const { return mBusy; }
    // Whether the application may quit when a session completes ("set_auto_quit").
    bool autoQuit() const { return mAutoQuit; }

    void markCancelled() { mState = kCancelled; }
    bool isCancelled() const { return mState == kCancelled; }

private slots:
    // A session reached its end: quits through the host unless the
    // application is in use or the host asked it to stay.
    void conduitSessionCompletedDeferredSlot();

private:
    int dispatch(const QString &command, const ZNQtServerMsg &msg, bool servingAnother);
    int checkConduitStatus(ZNHttpMessageRef reply);
    void replyResultPaths(ZNHttpMessageRef reply) const;

    Host mHost;
    // The paths the last session wrote, for "get_result_paths".
    QStringList mResultPaths;
    bool mSessionActive = false;
    bool mBusy = false;
    int mState = kIdle;
    int mHostKind = kHostNone;
    bool mAutoQuit = true;
};
