#include "platform/widgets/VemoProgressMgr.h"

#include "platform/core/ZNProgress.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <limits>
#include <utility>

namespace {
constexpr int kCancelled = 1007;
constexpr int kPollMilliseconds = 50;

bool hasDisplay()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Refuses to close main windows while a modal run is in progress: closing
// one would tear down what the worker is still using. The refused close
// goes no further, so the window's own close handling does not run.
class CloseGuard : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && qobject_cast<QMainWindow *>(watched)
            && static_cast<QWidget *>(watched)->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    }
};
} // namespace

// The record's callback: runs on the thread that reports.
struct VemoProgressRecordSink
{
    static int changed(ZNProgressRef record, ZNProgressCmdType, void *refCon)
    {
        static_cast<VemoProgressMgr *>(refCon)->takeRecordState(record);
        return 0;
    }
};

struct VemoProgressMgr::State
{
    mutable QMutex mutex;
    QString title;
    int timing = 2000;
    bool cancelEnabled = false;
    bool cancelVisible = true;
    int lastId = 0;
    int currentId = 0;
    bool ended = true;
    bool canceled = false;
    int stageIndex = 0;
    QString stageName;
    int stageCount = 0;
    int stageValue = 0;
    QPointer<QWidget> parent;
    // The current progress's record (retained), fresh for each progress so
    // that a cancel never carries over to the next one.
    ZNProgressRef record = nullptr;

    // GUI thread only: the loops of the runs in progress (nested runs are
    // possible when a queued call starts another progress).
    QList<QPair<int, QEventLoop *>> loops;
};

VemoProgressMgr *VemoProgressMgr::sharedInstance()
{
    static VemoProgressMgr *instance = [] {
        auto *mgr = new VemoProgressMgr;
        if (QCoreApplication *app = QCoreApplication::instance())
            mgr->moveToThread(app->thread());
        return mgr;
    }();
    return instance;
}

VemoProgressMgr::VemoProgressMgr()
    : d(std::make_unique<State>())
{
}

VemoProgressMgr::~VemoProgressMgr()
{
    if (d->record) {
        ZNProgressRemoveCB(d->record, &VemoProgressRecordSink::changed, this);
        ZNProgressRelease(d->record);
    }
}

void VemoProgressMgr::setTitle(const QString &title)
{
    QMutexLocker lock(&d->mutex);
    d->title = title;
}

QString VemoProgressMgr::title() const
{
    QMutexLocker lock(&d->mutex);
    return d->title;
}

void VemoProgressMgr::setTiming(int milliseconds)
{
    QMutexLocker lock(&d->mutex);
    d->timing = qMax(0, milliseconds);
}

int VemoProgressMgr::timing() const
{
    QMutexLocker lock(&d->mutex);
    return d->timing;
}

void VemoProgressMgr::setCancelEnabled(bool enabled)
{
    QMutexLocker lock(&d->mutex);
    d->cancelEnabled = enabled;
}

void VemoProgressMgr::setCancelVisible(bool visible)
{
    QMutexLocker lock(&d->mutex);
    d->cancelVisible = visible;
}

bool VemoProgressMgr::isCancelEnabled() const
{
    QMutexLocker lock(&d->mutex);
    return d->cancelEnabled;
}

bool VemoProgressMgr::isCancelVisible() const
{
    QMutexLocker lock(&d->mutex);
    return d->cancelVisible;
}

int VemoProgressMgr::beginProgress(QWidget *parent, int type)
{
    Q_UNUSED(type);
    ZNProgressRef record = ZNProgressCreate();
    ZNProgressAddCB(record, &VemoProgressRecordSink::changed, this);
    ZNProgressRef oldRecord = nullptr;
    int id = 0;
    {
        QMutexLocker lock(&d->mutex);
        oldRecord = std::exchange(d->record, record);
        id = beginLocked(parent);
    }
    // Outside the lock: removing waits for a report of the old record that
    // may be running on a worker, and that report takes the lock.
    if (oldRecord) {
        ZNProgressRemoveCB(oldRecord, &VemoProgressRecordSink::changed, this);
        ZNProgressRelease(oldRecord);
    }
    return id;
}

int VemoProgressMgr::beginLocked(QWidget *parent)
{
    d->currentId = ++d->lastId;
    d->ended = false;
    d->canceled = false;
    d->cancelEnabled = false;
    d->cancelVisible = true;
    d->stageIndex = 0;
    d->stageName.clear();
    d->stageCount = 0;
    d->stageValue = 0;
    d->parent = parent;
    return d->currentId;
}

int VemoProgressMgr::beginProgress(QWidget *parent, int &outId, int type)
{
    outId = beginProgress(parent, type);
    return 0;
}

int VemoProgressMgr::runProgress(int id)
{
    return run(id, false, title());
}

int VemoProgressMgr::runProgressIndeterminate(const QString &title, int id)
{
    return run(id, true, title);
}

void VemoProgressMgr::endProgress(int id)
{
    int endedId = 0;
    {
        QMutexLocker lock(&d->mutex);
        if (id == 0)
            id = d->currentId;
        if (id == d->currentId && !d->ended) {
            d->ended = true;
            endedId = id;
        }
    }
    if (endedId == 0)
        return;
    // The loop lives on the GUI thread; wake it there.
    QMetaObject::invokeMethod(this, "wake", Qt::QueuedConnection);
    emit progressEnded(endedId);
}

bool VemoProgressMgr::progressRunning() const
{
    QMutexLocker lock(&d->mutex);
    return d->currentId != 0 && !d->ended;
}

int VemoProgressMgr::currentProgressId() const
{
    QMutexLocker lock(&d->mutex);
    return d->currentId;
}

ZNProgressRef VemoProgressMgr::progressRecord() const
{
    QMutexLocker lock(&d->mutex);
    return d->record;
}

void VemoProgressMgr::cancel()
{
    ZNProgressRef record = nullptr;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->cancelEnabled || d->ended)
            return;
        d->canceled = true;
        record = ZNProgressRetain(d->record);
    }
    // Outside the lock: the record's cancel callbacks may read the display.
    if (record) {
        ZNProgressSetCancel(record, true);
        ZNProgressRelease(record);
    }
}

void VemoProgressMgr::takeRecordState(ZNProgressRef record)
{
    const QString name = ZNProgressGetStageName(record);
    const int count = ZNProgressGetStageCount(record);
    const int value = ZNProgressGetStageValue(record);
    const int stage = ZNProgressGetStage(record);
    QMutexLocker lock(&d->mutex);
    if (record != d->record)
        return;   // a report of an earlier progress
    d->stageIndex = stage;
    d->stageName = name;
    d->stageCount = qMax(0, count);
    d->stageValue = value;
}

bool VemoProgressMgr::canceled() const
{
    QMutexLocker lock(&d->mutex);
    return d->canceled;
}

int VemoProgressMgr::beginStage(int index, const QString &name, int stepCount)
{
    QMutexLocker lock(&d->mutex);
    d->stageIndex = index;
    d->stageName = name;
    d->stageCount = qMax(0, stepCount);
    d->stageValue = 0;
    return d->canceled ? kCancelled : 0;
}

int VemoProgressMgr::updateStage(int step)
{
    QMutexLocker lock(&d->mutex);
    d->stageValue = step;
    return d->canceled ? kCancelled : 0;
}

int VemoProgressMgr::updateStageAndName(int step, const QString &name)
{
    QMutexLocker lock(&d->mutex);
    d->stageValue = step;
    d->stageName = name;
    return d->canceled ? kCancelled : 0;
}

int VemoProgressMgr::endStage()
{
    QMutexLocker lock(&d->mutex);
    d->stageValue = d->stageCount;
    return d->canceled ? kCancelled : 0;
}

int VemoProgressMgr::stageValue() const
{
    QMutexLocker lock(&d->mutex);
    return d->stageValue;
}

int VemoProgressMgr::stageCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->stageCount;
}

QString VemoProgressMgr::stageName() const
{
    QMutexLocker lock(&d->mutex);
    return d->stageName;
}

void VemoProgressMgr::wake()
{
    QMutexLocker lock(&d->mutex);
    for (const auto &[id, loop] : d->loops) {
        if (id != d->currentId || d->ended)
            loop->quit();
    }
}

int VemoProgressMgr::run(int id, bool indeterminate, const QString &runTitle)
{
    QPointer<QWidget> parent;
    int timing = 0;
    {
        QMutexLocker lock(&d->mutex);
        if (id == 0)
            id = d->currentId;
        if (id == 0 || id != d->currentId || d->ended)
            return d->canceled ? kCancelled : 0;
        parent = d->parent;
        timing = d->timing;
    }

    std::unique_ptr<QProgressDialog> dialog;
    QPushButton *cancelButton = nullptr;
    if (hasDisplay()) {
        dialog = std::make_unique<QProgressDialog>(parent.data());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(std::numeric_limits<int>::max());
        dialog->setWindowTitle(runTitle);
        cancelButton = new QPushButton(tr("Cancel"));
        dialog->setCancelButton(cancelButton);
        connect(dialog.get(), &QProgressDialog::canceled, this, &VemoProgressMgr::cancel);
    }

    auto refresh = [&] {
        if (!dialog)
            return;
        QMutexLocker lock(&d->mutex);
        QString label = runTitle;
        if (!d->stageName.isEmpty())
            label = label.isEmpty() ? d->stageName : label + QLatin1Char('\n') + d->stageName;
        dialog->setLabelText(label);
        if (indeterminate || d->stageCount <= 0) {
            dialog->setRange(0, 0);
        } else {
            dialog->setRange(0, d->stageCount);
            dialog->setValue(qBound(0, d->stageValue, d->stageCount));
        }
        cancelButton->setVisible(d->cancelVisible);
        cancelButton->setEnabled(d->cancelEnabled && !d->canceled);
    };

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    connect(&poll, &QTimer::timeout, this, [&] {
        refresh();
        wake();
    });
    QTimer showTimer;
    showTimer.setSingleShot(true);
    if (dialog) {
        connect(&showTimer, &QTimer::timeout, dialog.get(), [&] {
            refresh();
            dialog->show();
        });
        refresh();
        showTimer.start(timing);
    }

    {
        QMutexLocker lock(&d->mutex);
        if (d->ended || id != d->currentId)
            return d->canceled ? kCancelled : 0;
        d->loops.append({id, &loop});
    }
    CloseGuard closeGuard;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(&closeGuard);
    poll.start();
    loop.exec();
    poll.stop();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(&closeGuard);
    {
        QMutexLocker lock(&d->mutex);
        d->loops.removeIf([&](const QPair<int, QEventLoop *> &entry) { return entry.second == &loop; });
    }
    if (dialog)
        dialog->hide();
    return canceled() ? kCancelled : 0;
}

int VemoProgressMgr::runModal(const QString &runTitle, bool indeterminate, std::function<int()> job,
                              QWidget *parent, bool cancelEnabled)
{
    setTitle(runTitle);
    const int id = beginProgress(parent, 0);
    setCancelEnabled(cancelEnabled);
    setCancelVisible(cancelEnabled);

    std::atomic<int> result{0};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = job ? job() : 0;
        endProgress(id);
    }));
    thread->start();
    if (indeterminate)
        runProgressIndeterminate(runTitle, id);
    else
        runProgress(id);
    endProgress(id);
    thread->wait();
    return result;
}
