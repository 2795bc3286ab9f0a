#pragma once

// The edit module's table of opened documents, one PCDocItem per photo
// keyed by its catalog key: the document on show and those whose loads are
// under way. Opening a photo prepares its item (catalog record, the "Use
// Backup?" question, quick preview, stored settings); loading queues a
// PCDocLoadJob on the host's background task manager, and the end of every
// job is reported once through docReady.
//
// Threads: every operation runs on the GUI thread except the completion of
// a job, which runs on a task-manager thread. The lock guards the table and
// is only ever held for short bookkeeping: never across a dialog and never
// while waiting for a task-manager thread, so a completion never waits for
// the user, and the GUI thread never waits for a completion. docReady is
// emitted from the completing thread and reaches GUI-thread receivers
// queued.
//
// Codes: 0; 1063 no catalog service (or no task manager to load with);
// 1026 no location or item; 1006 the photo is already open, or loadDoc
// without an item; 1005 settings export without settings data; 1003 no XML
// made; 1007 cancelled (never logged, reported as 0 in PCDocMsg).

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class PCDocItem;
class PCDocLoadJob;
class PCDocViewInfos;
class QDialog;
class QWidget;
class TYLHost;
class ZNBackgroundTaskMgr;
class ZNNDService;
class ZNPhotoLocation;
class ZNPreviewSvc;

// The end of one document load.
struct PCDocMsg
{
    PCDocMsg() = default;
    PCDocMsg(const PCDocMsg &) = default;
    PCDocMsg &operator=(const PCDocMsg &) = default;
    virtual ~PCDocMsg() = default;

    // 0 on success and when the load was cancelled; else the job's code.
    int result = 0;
    ZNExploreKey key;
    // The stored settings did not apply: the receiver resets the stack's.
    bool resetSettings = false;
    // When the load job was made.
    QDateTime loadStart;
};
Q_DECLARE_METATYPE(PCDocMsg)

class PCDocMgr : public QObject
{
    Q_OBJECT
public:
    // The load stage of an item whose full load was scheduled.
    static constexpr qint64 kLoadStageScheduled = 2;

    explicit PCDocMgr(QObject *parent = nullptr);
    ~PCDocMgr() override;

    // Takes the services and the host's task manager, and becomes active.
    // Always 0.
    int initialize(TYLHost *host);
    // Cancels the loads (without waiting for them), empties the table and
    // becomes inactive: completions that arrive later change nothing and
    // report nothing. Always 0.
    int shutdown();
    bool isInitialized() const;

    // Prepares a new item for the location and enters it in the table; on
    // success outItem holds it with a reference for the caller.
    int openDoc(ZNPhotoLocation *location, PCDocItem **outItem);
    // The table's item for key with a reference for the caller, or null.
    PCDocItem *itemForKey(const ZNExploreKey &key) const;
    // Queues the item's full load for the host's views.
    int loadDoc(PCDocItem *item, bool cancelOthers);
    // Queues the item's full load. With cancelOthers every running load is
    // cancelled first, and once the new job is queued every idle item
    // leaves the table (those whose cancelled jobs have not ended stay).
    int scheduleLoad100(PCDocItem *item, PCDocViewInfos *views, bool cancelOthers);
    // Asks the task manager to cancel every running load; returns at once.
    void cancelLoads();
    // Releases every item.
    void closeAll();
    bool hasCatalogGuid(const ZNExploreKey &key) const;
    bool isLoading(const ZNExploreKey &key) const;
    // The document of key was saved successfully: the backup the user chose
    // to go on with when the photo was opened is no longer needed.
    void documentSaved(const ZNExploreKey &key);
    // The keys in the table, in order.
    QList<ZNExploreKey> keys() const;

    // The stored photo settings (or the backup's) that the item opens with.
    int applyPhotoSettings(PCDocItem *item);
    // Lets the user pick among the kinds of stored settings of the photo
    // when there are several. Always 0.
    int choosePhotoSettings(PCDocItem *item, const QString &guid);
    // Writes the photo's settings of type as XML where the user chooses.
    int exportPhotoSettingsXml(QWidget *parent, const QString &guid, const QString &fileName, const std::string &type);
    // "<file name> - <guid> - <type>.xml" with the characters a file name
    // cannot hold replaced by "-" in file name and type.
    static QString exportFileName(const QString &fileName, const QString &guid, const QString &type);
    static QString settingsTypeDisplayName(const std::string &type);

signals:
    // Once for every finished, failed or cancelled load job.
    void docReady(const PCDocMsg &inMsg);

protected:
    // Seams for tests: a new item, the load job, the modal run of the settings chooser
    // (its result code) and the target of a settings export (empty: none).
    virtual PCDocItem *createItem();
    virtual PCDocLoadJob *createLoadJob();
    virtual int execSettingsDialog(QDialog &dialog);
    virtual QString chooseExportPath(QWidget *parent, const QString &proposedName);

private:
    struct Shared;

    void onLoadDone(PCDocLoadJob *job, int status, quint64 generation);
    void cancelLoadsLocked();
    void releaseItemsLocked();
    QWidget *parentWidget() const;

    std::shared_ptr<Shared> mShared;
    // Guarded by the shared lock.
    std::map<ZNExploreKey, PCDocItem *> mItems;
    TYLHost *mHost = nullptr;
    ZNBackgroundTaskMgr *mTaskMgr = nullptr;
    ZNPreviewSvc *mPreviews = nullptr;
    ZNNDService *mSettings = nullptr;
    int mClientId = 0;
    bool mActive = false;
    // Counts shutdowns: a job queued before one reports nothing after it.
    quint64 mGeneration = 0;
};
