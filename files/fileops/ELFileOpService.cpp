#include "files/fileops/ELFileOpService.h"

#include "files/fileops/ELFileOpMsg.h"
#include "files/fileops/ELFileOpServiceDelegate.h"
#include "platform/core/ZNLog.h"

#include <QtGui/QUndoStack>

#include <algorithm>

namespace {
constexpr int kCancelled = 1007;
}

ELFileOpService *ELFileOpService::sharedInstance()
{
    static ELFileOpService *instance = new ELFileOpService;
    return instance;
}

void ELFileOpService::addDelegate(ELFileOpServiceDelegate *delegate)
{
    sharedInstance()->registerDelegate(delegate);
}

void ELFileOpService::removeDelegate(ELFileOpServiceDelegate *delegate)
{
    sharedInstance()->unregisterDelegate(delegate);
}

ELFileOpService::ELFileOpService()
    : mUndoStack(new QUndoStack(this))
{
    // Only the latest file operation can be undone: a new one replaces it.
    mUndoStack->setUndoLimit(1);
}

ELFileOpService::~ELFileOpService()
{
    QMutexLocker lock(&mDelegateMutex);
    for (ELFileOpServiceDelegate *delegate : std::as_const(mDelegates))
        delegate->Release();
    mDelegates.clear();
}

void ELFileOpService::registerDelegate(ELFileOpServiceDelegate *delegate)
{
    if (!delegate)
        return;
    QMutexLocker lock(&mDelegateMutex);
    if (mDelegates.contains(delegate))
        return;
    delegate->AddRef();
    mDelegates.append(delegate);
}

void ELFileOpService::unregisterDelegate(ELFileOpServiceDelegate *delegate)
{
    QMutexLocker lock(&mDelegateMutex);
    if (mDelegates.removeOne(delegate))
        delegate->Release();
}

namespace {

void sortByOrder(QList<ELFileOpServiceDelegate *> &delegates)
{
    std::sort(delegates.begin(), delegates.end(), [](const ELFileOpServiceDelegate *a, const ELFileOpServiceDelegate *b) {
        return a->order() < b->order();
    });
}

} // namespace

QList<ELFileOpServiceDelegate *> ELFileOpService::sortedDelegates() const
{
    QList<ELFileOpServiceDelegate *> delegates;
    {
        QMutexLocker lock(&mDelegateMutex);
        delegates = mDelegates;
    }
    sortByOrder(delegates);
    return delegates;
}

int ELFileOpService::notify(Notification notification, ELFileOpMsg &message)
{
    // The snapshot holds a reference on each delegate, so that one removed
    // on another thread meanwhile is still alive when its turn comes.
    QList<ELFileOpServiceDelegate *> delegates;
    {
        QMutexLocker lock(&mDelegateMutex);
        delegates = mDelegates;
        for (ELFileOpServiceDelegate *delegate : std::as_const(delegates))
            delegate->AddRef();
    }
    sortByOrder(delegates);
    int result = 0;
    for (ELFileOpServiceDelegate *delegate : std::as_const(delegates)) {
        result = (delegate->*notification)(message);
        if (result != 0 && result != kCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
    }
    for (ELFileOpServiceDelegate *delegate : std::as_const(delegates))
        delegate->Release();
    return result;
}

int ELFileOpService::fileOperationBegin(ELFileOpMsg &message)
{
    return notify(&ELFileOpServiceDelegate::fileOperationBegin, message);
}

int ELFileOpService::fileOperationSucceeded(ELFileOpMsg &message)
{
    return notify(&ELFileOpServiceDelegate::fileOperationSucceeded, message);
}

int ELFileOpService::fileOperationEnd(ELFileOpMsg &message)
{
    return notify(&ELFileOpServiceDelegate::fileOperationEnd, message);
}

bool ELFileOpService::canUndo() const
{
    return mUndoStack->canUndo();
}

bool ELFileOpService::canRedo() const
{
    return mUndoStack->canRedo();
}

void ELFileOpService::undo()
{
    mUndoStack->undo();
}

void ELFileOpService::redo()
{
    mUndoStack->redo();
}

void ELFileOpService::clearUndo()
{
    mUndoStack->clear();
}
