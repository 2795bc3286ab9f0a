#pragma once

// The application's one modal progress display.
//
// Long work runs on another thread while the GUI thread sits in
// runProgress / runProgressIndeterminate: a local event loop that keeps the
// program painting and serving queued calls, with a progress dialog over the
// parent (none on a platform without a display). The worker ends the progress
// with endProgress, which may be called from any thread, more than once, and
// even before the run began (the run then returns at once).
//
// One progress at a time: beginProgress starts a new one and gives it an id;
// id 0 in the other calls means the current progress. Stage calls and the
// cancel query are thread-safe and meant for the worker.
//
// Each progress also has a progress record (ZNProgress) for work that
// reports through the core library: the stages and counts it reports move
// the display, and the user's cancel reaches it.
//
// While a modal run is in progress a main window refuses to close: the work
// on the other thread still uses what the window holds.

#include "platform/core/ZNProgressRef.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

class VemoProgressMgr : public QObject
{
    Q_OBJECT

public:
    static VemoProgressMgr *sharedInstance();

    void setTitle(const QString &title);
    QString title() const;

    // Milliseconds before the dialog appears (short runs show nothing).
    void setTiming(int milliseconds);
    int timing() const;

    // Both are reset by beginProgress (enabled false, visible true).
    void setCancelEnabled(bool enabled);
    void setCancelVisible(bool visible);
    bool isCancelEnabled() const;
    bool isCancelVisible() const;

    // Starts a new progress over parent and returns its id (never 0). Only
    // type 0, the modal dialog, exists.
    int beginProgress(QWidget *parent, int type = 0);
    // The same, with the id written to outId; returns 0.
    int beginProgress(QWidget *parent, int &outId, int type);

    // Run the modal loop until the progress ends; 1007 when the user
    // cancelled, else 0. A progress that is not the current one, or that has
    // ended already, returns at once. Call on the GUI thread.
    int runProgress(int id = 0);
    int runProgressIndeterminate(const QString &title, int id = 0);

    // Ends the progress (0: the current one). Thread-safe; repeated ends and
    // ends of an older progress do nothing.
    void endProgress(int id = 0);

    // A progress has begun and not yet ended.
    bool progressRunning() const;
    int currentProgressId() const;

    // The current progress's record (null before the first beginProgress).
    // Not retained for the caller; it stays valid until the next
    // beginProgress, so a holder that keeps it longer retains it.
    ZNProgressRef progressRecord() const;

    // The user's cancel. Only takes effect while cancelling is enabled.
    void cancel();
    bool canceled() const;

    // Stage reporting from the worker: the dialog shows the stage name and
    // step / stepCount. Each returns 1007 once the user cancelled, else 0.
    int beginStage(int index, const QString &name, int stepCount);
    int updateStage(int step);
    int updateStageAndName(int step, const QString &name);
    int endStage();
    int stageValue() const;
    int stageCount() const;
    QString stageName() const;

    // Runs job on a thread of its own under a progress over parent and
    // returns the job's result; the job can poll canceled().
    int runModal(const QString &title, bool indeterminate, std::function<int()> job,
                 QWidget *parent = nullptr, bool cancelEnabled = false);

signals:
    void progressEnded(int id);

private:
    VemoProgressMgr();
    ~VemoProgressMgr() override;

    int beginLocked(QWidget *parent);
    int run(int id, bool indeterminate, const QString &title);
    Q_INVOKABLE void wake();
    // Copies what the record reports into the display (any thread).
    void takeRecordState(ZNProgressRef record);
    friend struct VemoProgressRecordSink;

    struct State;
    std::unique_ptr<State> d;
};
